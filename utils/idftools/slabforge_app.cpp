// slabforge's application frame: the command line, the run from reading to the written scene,
// and the program entry.

#include <unistd.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <charconv>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "idf_helpers_output.h"
#include "idf_parser.h"
#include "idf_version.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_model.h"

bool hideZeroHeight = false;
bool showObjectMap = false;

void ResetSceneGlobals() {
    hideZeroHeight = false;
    showObjectMap = false;
    objectCounter = 0;
}

namespace {

const wxCmdLineEntryDesc cmdLineDesc[] = {
    {wxCMD_LINE_OPTION, "f", nullptr, "input file name", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_OPTION_MANDATORY},
    {wxCMD_LINE_OPTION, "s", nullptr, "scale factor", wxCMD_LINE_VAL_DOUBLE, 0},
    {wxCMD_LINE_OPTION, "o", nullptr,
     "output file name; its extension chooses the format: wrl, glb, step, stp",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, "k", nullptr,
     "produce Tamsel-friendly VRML output; default is compact VRML", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "d", nullptr, "suppress substitution of default outlines",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "z", nullptr, "suppress rendering of zero-height outlines",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "m", nullptr, "print object mapping to stdout for debugging",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "h", nullptr, "display this message", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0}};

// The scale as the user would write it: no exponent, no padding zeros.
std::string DecimalText(double aValue) {
    char text[512];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof(text), aValue, std::chars_format::fixed);
    if (r.ec != std::errc()) return "?";
    return std::string(text, r.ptr);
}

// The slab can only show holes that reach the board; the others would vanish without a word.
void WarnOfHolesOutside(const IDF3_BOARD& aBoard) {
    const std::size_t holesOutside = CountHolesOutsideBoard(aBoard);

    if (holesOutside == 1)
        wxLogMessage(
            "* WARNING: 1 drilled hole lies wholly outside the board outline and is not "
            "in the slab");
    else if (holesOutside > 1)
        wxLogMessage(
            "* WARNING: %zu drilled holes lie wholly outside the board outline and are not in "
            "the slab",
            holesOutside);
}

// Written so that a NaN scale fails the check too.
bool ScaleInRange(double aScale) {
    if (aScale >= 0.001 && aScale <= 10.0) return true;

    wxLogMessage("scale factor out of range (%s); range is 0.001 to 10.0", DecimalText(aScale));
    return false;
}

// The board read and checked for what the scene cannot show; false, with the reason logged,
// when there is no scene to make of it.
bool ReadBoard(const wxString& aInputFile, bool aNoOutlineSubstitution, IDF3_BOARD& aBoard) {
    wxLogMessage("Reading file: '%s'", PathForLog(aInputFile));

    if (!aBoard.ReadFile(PathBytes(aInputFile), aNoOutlineSubstitution)) {
        wxLogMessage("Failed to read IDF data: %s", TextForLog(aBoard.GetError()));
        return false;
    }

    if (!(aBoard.GetBoardThickness() <= MAX_THICKNESS)) {
        wxLogMessage("Board thickness out of range (%g mm); the limit is 1000000 mm",
                     aBoard.GetBoardThickness());
        return false;
    }

    WarnOfHolesOutside(aBoard);
    return true;
}

// Reading the library file named like the scene and then replacing it would lose it.
bool WouldReplaceInput(const wxString& aInputFile, const wxString& aOutPath,
                       const std::string& aOutPathBytes) {
    wxFileName inName(aInputFile);
    inName.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return (inName.GetFullPath() == aOutPath && ::access(aOutPathBytes.c_str(), F_OK) == 0) ||
           IsSameFile(PathBytes(inName.GetFullPath()), aOutPathBytes);
}

// The scene built from the board and written to aOut in the run's format; false, with the
// reason logged, when it could not be.
bool WriteSceneTo(std::ostream& aOut, const IDF3_BOARD& aBoard, const wxString& aInputFile,
                  const RUN_OPTIONS& aOptions, SCENE_SUMMARY& aSummary) {
    aOut.imbue(std::locale::classic());
    aOut.setf(std::ios_base::fixed, std::ios_base::floatfield);

    try {
        SCENE_MODEL scene = BuildSceneModel(aBoard, hideZeroHeight);
        scene.layers = aOptions.layers;
        WRITE_OPTIONS write;
        write.compact = aOptions.compact;
        write.rootName = TextAsUtf8(PathBytes(wxFileName(aInputFile).GetFullName()));
        // A failing writer has logged its own messages; the scene is completed regardless.
        WriteScene(aOptions.format, scene, write, aOut, aSummary);
    } catch (const std::bad_alloc&) {
        // Out of memory on an absurd board or under a memory limit: no scene rather than a
        // crash or half a file.
        wxLogMessage("Out of memory");
        return false;
    } catch (const std::exception& e) {
        wxLogMessage("%s", TextForLog(e.what()));
        return false;
    }

    return true;
}

}  // namespace

SLABFORGE::~SLABFORGE() = default;

bool SLABFORGE::OnInit() {
    inputFile.clear();
    scaleFactor = 1.0;
    compactOutput = true;
    noOutlineSubstitution = false;
    outputFile.clear();
    outputFormat = OUTPUT_FORMAT::VRML;
    ResetSceneGlobals();
    helpShown = false;
    return wxAppConsole::OnInit();
}

void SLABFORGE::OnInitCmdLine(wxCmdLineParser& aParser) {
    aParser.SetDesc(cmdLineDesc);
    aParser.SetSwitchChars(wxS("-"));
}

bool SLABFORGE::OnCmdLineParsed(wxCmdLineParser& aParser) {
    if (aParser.Found(wxS("k"))) compactOutput = false;
    double scale = 1.0;
    if (aParser.Found(wxS("s"), &scale)) scaleFactor = scale;
    wxString name;
    if (aParser.Found(wxS("f"), &name)) inputFile = name;
    if (aParser.Found(wxS("d"))) noOutlineSubstitution = true;
    if (aParser.Found(wxS("z"))) hideZeroHeight = true;
    if (aParser.Found(wxS("m"))) showObjectMap = true;
    wxString output;
    if (aParser.Found(wxS("o"), &output)) {
        const std::string ext(wxFileName(output).GetExt().utf8_str());
        if (!FormatForExtension(ext, outputFormat)) {
            wxLogMessage("unknown output format: '%s' (use %s)", TextForLog(ext),
                         KnownExtensionsText());
            aParser.Usage();
            return false;
        }
        outputFile = output;
    }
    return true;
}

bool SLABFORGE::OnCmdLineHelp(wxCmdLineParser& aParser) {
    // The version leads the usage asked for with -h only, not the one after a command-line error.
    aParser.SetLogo(wxS("slabforge " IDFTOOLS_VERSION));
    aParser.Usage();
    // Carry on into OnRun, which ends at once with success: asking for help is no failure.
    helpShown = true;
    return true;
}

int SLABFORGE::OnRun() {
    if (helpShown) return 0;
    RUN_OPTIONS options;
    options.scale = scaleFactor;
    options.compact = compactOutput;
    options.noOutlineSubstitution = noOutlineSubstitution;
    options.outputFile = outputFile;
    options.format = outputFormat;
    return RunConversion(inputFile, options);
}

int RunConversion(const wxString& aInputFile, const RUN_OPTIONS& aOptions) {
    const double scale = aOptions.scale;
    if (!ScaleInRange(scale)) return -1;

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);

    if (!ReadBoard(aInputFile, aOptions.noOutlineSubstitution, board)) return -1;

    board.SetUserScale(scale);
    board.SetUserPrecision(PrecisionForScale(scale));

    wxString outPath = aOptions.outputFile.empty() ? MakeOutputPath(aInputFile)
                                                   : NormalizeOutputPath(aOptions.outputFile);
    wxString outName = PathForLog(wxFileName(outPath).GetFullName());
    std::string outPathBytes = PathBytes(outPath);

    if (WouldReplaceInput(aInputFile, outPath, outPathBytes)) {
        wxLogMessage("Output file would replace the input file: '%s'", outName);
        return -1;
    }

    wxLogMessage("Writing file: '%s'", outName);

    SAFE_OUTPUT_FILE file(outPathBytes, TemporaryName(aOptions.format));
    if (!file.Open()) {
        wxLogMessage("Could not open file: '%s'", outName);
        return -1;
    }

    SCENE_SUMMARY summary;

    if (!WriteSceneTo(file.Stream(), board, aInputFile, aOptions, summary) || !file.Commit()) {
        wxLogMessage("Could not write file: '%s'", outName);
        return -1;
    }

    wxLogMessage("Scene written to '%s'", PathForLog(outPath));
    LogSceneSummary(summary);
    return 0;
}

int SlabforgeMain(int argc, char** argv) {
    // File names are UTF-8 on this platform whatever LC_CTYPE says; under the C locale the
    // framework would otherwise turn every non-ASCII name into something that is not there.
    static wxMBConvUTF8 utf8;
    wxConvFileName = &utf8;

    std::vector<std::wstring> wideArgs;
    for (int i = 0; i < argc; ++i) {
        std::string arg(argv[i] ? argv[i] : "");
        wideArgs.push_back(PathFromBytes(arg).ToStdWstring());
    }
    std::vector<wchar_t*> wideArgv;
    for (std::wstring& arg : wideArgs) wideArgv.push_back(arg.data());
    wideArgv.push_back(nullptr);

    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    wxLog::DisableTimestamp();

    int wideArgc = argc;
    return wxEntry(wideArgc, wideArgv.data());
}
