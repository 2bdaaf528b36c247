#pragma once

// The IDF -> 3D scene converter: the application frame and the run, the process-wide switches,
// the text and path helpers, the closing summary and the hole check, and the placing of loops
// into a layer that every mesher shares. The scene is in slabforge_model.h, each writer has a
// header of its own: slabforge_scene.h (VRML), slabforge_gltf.h, slabforge_step.h.

#include <wx/app.h>
#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>

#include "slabforge_format.h"
#include "vrml_layer_options.h"

class IDF3_BOARD;
struct IDF_DRILL_DATA;
class VRML_LAYER;
class IDF_OUTLINE;
struct IDF_EDGE;
class wxCmdLineParser;
struct SCENE_MODEL;

// Process-wide switches, set once from the command line before the run.
extern bool hideZeroHeight;  // -z
extern bool showObjectMap;   // -m

// Numbers the VRML node names across every outline table of a run.
extern int objectCounter;

// The three above as a new process has them (off, off, 0): the start of a run, and the one
// reset for anything that converts several boards in one process.
void ResetSceneGlobals();

// The key of the placeholder outline for a placement that names neither geometry nor part.
constexpr const char* DEFAULT_OUTLINE_KEY = "NOGEOM_NOPART";

class SLABFORGE : public wxAppConsole {
public:
    SLABFORGE() = default;
    ~SLABFORGE() override;

    SLABFORGE(const SLABFORGE&) = delete;
    SLABFORGE& operator=(const SLABFORGE&) = delete;

    bool OnInit() override;
    void OnInitCmdLine(wxCmdLineParser& aParser) override;
    bool OnCmdLineParsed(wxCmdLineParser& aParser) override;
    bool OnCmdLineHelp(wxCmdLineParser& aParser) override;
    int OnRun() override;

private:
    wxString inputFile;
    double scaleFactor = 1.0;
    bool compactOutput = true;
    bool noOutlineSubstitution = false;
    wxString outputFile;  // -o; empty for the default name
    OUTPUT_FORMAT outputFormat = OUTPUT_FORMAT::VRML;
    // -h ends the start-up early, yet with success.
    bool helpShown = false;
};

// Program entry shared by the executable: decodes argv as file-name bytes (PathFromBytes)
// whatever the locale, sets up logging and hands over to the framework. Returns the process
// exit status.
int SlabforgeMain(int argc, char** argv);

// What a run is asked to do, from the command line.
struct RUN_OPTIONS {
    double scale = 1.0;
    bool compact = true;
    bool noOutlineSubstitution = false;
    wxString outputFile;  // empty: beside the input, extension "wrl"
    OUTPUT_FORMAT format = OUTPUT_FORMAT::VRML;
    LAYER_OPTIONS layers;  // how every layer of the run tessellates
};

// The whole run after the command line: scale check, reading, writing. Returns the exit status.
int RunConversion(const wxString& aInputFile, const RUN_OPTIONS& aOptions);

// Bytes that ought to be UTF-8 (board file texts, diagnostics) as valid UTF-8, for every name a
// scene file holds: text shaped like UTF-8 is decoded, each sequence UTF-8 may not hold (a
// surrogate, a value beyond U+10FFFF, an overlong form) becoming U+FFFD; any other text is read
// as Latin-1, which is what older exports write. Never lost, never invalid.
std::string TextAsUtf8(const std::string& aBytes);
// The same text as a wxString, for the log.
wxString TextForLog(const std::string& aBytes);

// File names are bytes. A command-line argument becomes a wxString that keeps them: valid UTF-8
// is decoded, every other byte carried as a code point of its own; PathBytes gives the bytes
// back for opening the file, PathForLog a readable form of them.
wxString PathFromBytes(const std::string& aBytes);
std::string PathBytes(const wxString& aPath);
wxString PathForLog(const wxString& aPath);

// Thicknesses (the board's, an outline's) and z offsets beyond this (mm) are refused: nothing
// on a board is a kilometre tall, and the heights written stay short, finite numbers.
constexpr double MAX_THICKNESS = 1e6;

// Digits after the point for the VRML output at a given scale factor (0.001 .. 10).
int PrecisionForScale(double aScale);
// The distance below which two points may be written alike at that precision: every layer
// merges them before tessellation, or the solid would have a crack no reader can close.
double WrittenResolution(int aPrecision);

// Absolute path of the scene written for aInputFile: same directory, extension "wrl".
// "." and ".." are resolved; nothing else in the name is expanded.
wxString MakeOutputPath(const wxString& aInputFile);
// Absolute path of an output file named by the user, resolved the same way.
wxString NormalizeOutputPath(const wxString& aOutputFile);

// What a scene holds, counted by the builders as they write it.
struct SCENE_SUMMARY {
    std::size_t components = 0;    // components with at least one shape
    std::size_t others = 0;        // other-outline shapes
    std::size_t holes = 0;         // drilled holes cut into the slab (that reach the board)
    std::size_t placeholders = 0;  // component shapes drawn as the placeholder outline
    std::string leftOut;           // what the format leaves out, for the closing line
};

// Whether a drilled hole reaches the board outline's first loop: its centre lies inside, or its
// circle crosses or touches the loop. Every hole does on a board without an outline.
class BOARD_HOLE_CHECK {
public:
    explicit BOARD_HOLE_CHECK(const IDF3_BOARD& aBoard);
    ~BOARD_HOLE_CHECK();

    BOARD_HOLE_CHECK(const BOARD_HOLE_CHECK&) = delete;
    BOARD_HOLE_CHECK& operator=(const BOARD_HOLE_CHECK&) = delete;

    bool Reaches(const IDF_DRILL_DATA& aDrill) const;

private:
    struct INDEX;
    std::unique_ptr<INDEX> index;
};

// Every drilled hole of the board in the order the slab cuts them: the board's own, then each
// component's, component by component.
void ForEachDrill(const IDF3_BOARD& aBoard,
                  const std::function<void(const IDF_DRILL_DATA&)>& aVisit);
// Drilled holes (of the board and of its components) wholly outside the board outline's first
// loop; 0 when the board has no outline.
std::size_t CountHolesOutsideBoard(const IDF3_BOARD& aBoard);
// The run's closing line.
void LogSceneSummary(const SCENE_SUMMARY& aSummary);

// Places the loops (mirror on the bottom side, scale, rotate about the origin by aAngle
// degrees, move by (aDX, aDY) scaled) and turns each into a contour of aLayer. On failure
// aWhy, when given, says why ("no points", ...).
bool PopulateVRML(VRML_LAYER& aLayer, const std::list<std::unique_ptr<IDF_OUTLINE>>& aLoops,
                  bool aBottom, double aScale, double aDX, double aDY, double aAngle,
                  std::string* aWhy = nullptr);
// Adds the vertices of one segment, already placed, to contour aContour; aIndex is the
// segment's position in its loop.
bool AddSegment(VRML_LAYER& aLayer, const IDF_EDGE& aSegment, int aContour, int aIndex);
