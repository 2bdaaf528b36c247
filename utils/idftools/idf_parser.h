#pragma once

// The board model: a board file with its library read into components, placed outlines and
// sections; the entry of every reading of a board.

#include <ios>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "idf_common.h"
#include "idf_common_drill.h"
#include "idf_common_note.h"
#include "idf_helpers.h"
#include "idf_outlines.h"

class IDF3_BOARD;
class IDF3_COMPONENT;

// One outline placed for a component: offsets relative to the component's position and a
// counted reference on a component outline owned by the board.
class IDF3_COMP_OUTLINE_DATA {
public:
    // A scratch object for readPlaceData: no outline, no component, all offsets 0.
    IDF3_COMP_OUTLINE_DATA();

    // Takes one reference on aOutline (when not null); the destructor releases it.
    IDF3_COMP_OUTLINE_DATA(IDF3_COMPONENT* aParent, IDF3_COMP_OUTLINE* aOutline, double aXoff,
                           double aYoff, double aZoff, double aAngleOff);
    ~IDF3_COMP_OUTLINE_DATA();

    IDF3_COMP_OUTLINE_DATA(const IDF3_COMP_OUTLINE_DATA&) = delete;
    IDF3_COMP_OUTLINE_DATA& operator=(const IDF3_COMP_OUTLINE_DATA&) = delete;

    void GetOffsets(double& aXoff, double& aYoff, double& aZoff, double& aAngleOff) const;
    IDF3_COMP_OUTLINE* GetCompOutline() const { return outline; }
    IDF3_COMPONENT* GetParent() const { return parent; }

    // Reads one placement (records 2 and 3) and files it in aBoard. False after the
    // .END_PLACEMENT line (the state is then STAGE_PLACEMENT). Raises IDF_ERROR.
    bool readPlaceData(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState, IDF3_BOARD* aBoard,
                       IDF3::FILE_VERSION aIdfVersion, bool aNoSubstituteOutlines);

private:
    double xoff = 0.0;
    double yoff = 0.0;
    double zoff = 0.0;
    double aoff = 0.0;
    IDF3_COMP_OUTLINE* outline = nullptr;
    IDF3_COMPONENT* parent = nullptr;
};

// One component of the board: designator, position, status, placed outlines and holes.
class IDF3_COMPONENT {
public:
    using OUTLINE_DATA_LIST = std::list<std::unique_ptr<IDF3_COMP_OUTLINE_DATA>>;
    using DRILL_LIST = std::list<std::unique_ptr<IDF_DRILL_DATA>>;

    explicit IDF3_COMPONENT(IDF3_BOARD* aParent);
    ~IDF3_COMPONENT();

    IDF3_COMPONENT(const IDF3_COMPONENT&) = delete;
    IDF3_COMPONENT& operator=(const IDF3_COMPONENT&) = delete;

    bool SetRefDes(const std::string& aRefDes);
    // The position can be set once; a second call returns false with an empty error text.
    bool SetPosition(double aXpos, double aYpos, double aAngle, IDF3::LAYER_KIND aLayer);
    bool SetPlacement(IDF3::PLACEMENT_KIND aPlacementStatus);

    // Takes the hole (moving it out of aDrilledHole) and returns it when its designator is
    // this component's; otherwise returns null, warns on std::cerr and leaves aDrilledHole
    // with the caller.
    IDF_DRILL_DATA* AddDrill(std::unique_ptr<IDF_DRILL_DATA>&& aDrilledHole);

    // Takes the object (moving it out of aComponentOutline) and returns true; a null object
    // is refused with the reason in the error text.
    bool AddOutlineData(std::unique_ptr<IDF3_COMP_OUTLINE_DATA>&& aComponentOutline);

    // False (with the reason in the error text) when this model may not change the component.
    bool checkOwnership(int aSourceLine, const char* aSourceFunc);

    // False with 0, 0, 0 and LAYER_INVALID when no position was set.
    bool GetPosition(double& aXpos, double& aYpos, double& aAngle, IDF3::LAYER_KIND& aLayer) const;
    bool HasPosition() const { return hasPosition; }
    IDF3::PLACEMENT_KIND GetPlacement() const { return placement; }
    IDF3::LAYER_KIND GetSide() const { return layer; }
    const OUTLINE_DATA_LIST& GetPlacedOutlines() const { return components; }
    const DRILL_LIST& GetDrills() const { return drills; }
    const std::string& GetRefDes() const { return refdes; }
    IDF3_BOARD* GetParent() const { return parent; }
    const std::string& GetError() const { return errormsg; }
    void ClearError() { errormsg.clear(); }

private:
    OUTLINE_DATA_LIST components;
    DRILL_LIST drills;
    double xpos = 0.0;
    double ypos = 0.0;
    double angle = 0.0;
    IDF3::PLACEMENT_KIND placement = IDF3::PLACEMENT_INVALID;
    IDF3::LAYER_KIND layer = IDF3::LAYER_INVALID;
    bool hasPosition = false;
    std::string refdes;
    IDF3_BOARD* parent = nullptr;
    // Mutable: GetPosition clears it, also on a const component.
    mutable std::string errormsg;
};

// The in-memory model of one board: the board file and its library file.
class IDF3_BOARD : public IDF3_OUTLINE_PARENT {
public:
    using COMPONENT_MAP = std::map<std::string, std::unique_ptr<IDF3_COMPONENT>>;
    using COMP_OUTLINE_MAP = std::map<std::string, std::unique_ptr<IDF3_COMP_OUTLINE>>;
    using OTHER_OUTLINE_MAP = std::map<std::string, std::unique_ptr<OTHER_OUTLINE>>;
    using GROUP_OUTLINE_MAP = std::multimap<std::string, std::unique_ptr<GROUP_OUTLINE>>;
    using DRILL_LIST = std::list<std::unique_ptr<IDF_DRILL_DATA>>;
    using NOTE_LIST = std::list<std::unique_ptr<IDF_NOTE>>;
    using COMMENT_LIST = std::list<std::string>;
    // (geometry, part) pairs of placements to the library outline they were matched to.
    using OUTLINE_MATCHES = std::map<std::pair<std::string, std::string>, IDF3_COMP_OUTLINE*>;

    explicit IDF3_BOARD(IDF3::CAD_KIND aCadType);
    virtual ~IDF3_BOARD();

    IDF3_BOARD(const IDF3_BOARD&) = delete;
    IDF3_BOARD& operator=(const IDF3_BOARD&) = delete;

    // Reads the library file, then the board file. Never throws: on failure the model is
    // cleared, GetError holds the complete diagnostic and the result is false. The name is
    // taken as given (the shell has expanded it); aFullFileName is the file name as wide
    // text, the std::string form takes it as UTF-8 bytes.
    bool ReadFile(const std::wstring& aFullFileName, bool aNoSubstituteOutlines = false);
    bool ReadFile(const std::string& aFullFileNameUtf8, bool aNoSubstituteOutlines = false);

    // Empties the model; CAD kind, IDF version, user precision and board thickness stay.
    void Clear();

    bool SetUserScale(double aScaleFactor);
    bool SetUserPrecision(int aPrecision);

    const std::string& GetError() const { return errormsg; }
    double GetUserScale() const { return userScale; }
    int GetUserPrecision() const { return userPrec; }
    IDF3::CAD_KIND GetCadType() const override { return cadType; }
    IDF3::UNIT_KIND GetUnit() const { return unit; }
    IDF3::FILE_VERSION GetIDFVersion() const { return idfVer; }
    const std::string& GetBoardName() const { return boardName; }
    const std::string& GetBoardSource() const { return brdSource; }
    const std::string& GetLibSource() const { return libSource; }
    const std::string& GetBoardDate() const { return brdDate; }
    const std::string& GetLibDate() const { return libDate; }
    int GetBoardVersion() const { return brdFileVersion; }
    int GetLibVersion() const { return libFileVersion; }

    // The board outline object is part of the model; the pointer is valid while it lives.
    const BOARD_OUTLINE* GetBoardOutline() const { return &olnBoard; }
    BOARD_OUTLINE* GetBoardOutline() { return &olnBoard; }
    size_t CountBoardLoops() const { return olnBoard.CountLoops(); }
    double GetBoardThickness() const { return olnBoard.GetThickness(); }

    const DRILL_LIST& GetBoardHoles() const { return board_drills; }
    const COMPONENT_MAP& GetComponents() const { return components; }
    const COMP_OUTLINE_MAP& GetCompOutlines() const { return compOutlines; }
    const OTHER_OUTLINE_MAP& GetOtherOutlines() const { return olnOther; }
    const std::list<std::unique_ptr<ROUTE_OUTLINE>>& GetRouteOutlines() const { return olnRoute; }
    const std::list<std::unique_ptr<PLACE_OUTLINE>>& GetPlaceOutlines() const { return olnPlace; }
    const GROUP_OUTLINE_MAP& GetPlaceRegions() const { return olnGroup; }
    const std::list<std::unique_ptr<ROUTE_KO_OUTLINE>>& GetRouteKeepouts() const {
        return olnRouteKeepout;
    }
    const std::list<std::unique_ptr<VIA_KO_OUTLINE>>& GetViaKeepouts() const {
        return olnViaKeepout;
    }
    const std::list<std::unique_ptr<PLACE_KO_OUTLINE>>& GetPlaceKeepouts() const {
        return olnPlaceKeepout;
    }
    const NOTE_LIST& GetNotes() const { return notes; }
    const COMMENT_LIST& GetNoteComments() const { return noteComments; }
    const COMMENT_LIST& GetDrillComments() const { return drillComments; }
    const COMMENT_LIST& GetPlacementComments() const { return placeComments; }

    // The component outline stored under aFullName (geometry "_" part), or null.
    IDF3_COMP_OUTLINE* FindCompOutline(const std::string& aFullName) const;

    // The placeholder outline for a geometry/part pair missing from the library, created and
    // stored on first use; null when it cannot be created.
    IDF3_COMP_OUTLINE* GetInvalidOutline(const std::string& aGeomName,
                                         const std::string& aPartName);

    // Files a component under its designator, moving it out of aComponent. On false (null
    // or duplicate designator) aComponent keeps the component and the error text says why.
    bool AddComponent(std::unique_ptr<IDF3_COMPONENT>&& aComponent);

    // Files a hole with the component of its designator, creating the component if needed.
    // Returns the hole when taken; null (the hole stays in aDrilledHole) otherwise.
    IDF_DRILL_DATA* addCompDrill(std::unique_ptr<IDF_DRILL_DATA>&& aDrilledHole);

private:
    friend class IDF3_COMP_OUTLINE_DATA;
    // Lets the unit tests drive the file readers on in-memory streams.
    friend class IDF3_BOARD_TEST_ACCESS;

    bool readFileUtf8(const std::string& aGivenName, bool aNoSubstituteOutlines);

    void readBoardFile(const std::string& aFileName, bool aNoSubstituteOutlines);
    void readBrdHeader(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState);
    void readBrdSection(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                        bool aNoSubstituteOutlines);
    // The .BOARD_OUTLINE section, which must follow the header; aLine is its section line.
    void readBrdOutline(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                        const std::string& aLine, const std::list<std::string>& aComments);
    void readBrdDrills(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState);
    void readBrdNotes(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState);
    void readBrdPlacement(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                          bool aNoSubstituteOutlines);
    // The board file's content after its header; shared by the file reader and the tests.
    void readBrdBody(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                     bool aNoSubstituteOutlines, const std::string& aFileName);

    // One warning for the lines that stood outside any section, naming the first one's line.
    void warnStrayLines(std::istream& aBoardFile);

    void readLibFile(const std::string& aFileName);
    void readLibHeader(std::istream& aLibFile, IDF3::READ_STAGE* aLibState);
    void readLibSection(std::istream& aLibFile, IDF3::READ_STAGE* aLibState, IDF3_BOARD* aBoard);
    void readLibBody(std::istream& aLibFile, IDF3::READ_STAGE* aLibState);

    std::string errormsg;
    NOTE_LIST notes;
    COMMENT_LIST noteComments;
    COMMENT_LIST drillComments;
    COMMENT_LIST placeComments;
    DRILL_LIST board_drills;
    COMPONENT_MAP components;
    COMP_OUTLINE_MAP compOutlines;
    std::string boardName;
    IDF3::CAD_KIND cadType;
    IDF3::UNIT_KIND unit = IDF3::UNIT_MM;
    IDF3::FILE_VERSION idfVer = IDF3::VERSION_3;
    // The number of the next designator made for a NOREFDES placement.
    int iRefDes = 0;
    // Per designator placed on both sides, the counter from which the next free "_n" name
    // is looked for.
    std::map<std::string, int> splitCounters;
    // Placement pairs not in the library, with the library outline a looser rule matched
    // them to (null for none).
    OUTLINE_MATCHES outlineMatches;
    std::string brdSource;
    std::string libSource;
    std::string brdDate;
    std::string libDate;
    // Non-comment lines outside any section met by the board file reader; the first one's
    // file position.
    long long strayLines = 0;
    std::streampos firstStrayLine = 0;
    int brdFileVersion = 0;
    int libFileVersion = 0;
    int userPrec = 5;
    double userScale = 1.0;
    BOARD_OUTLINE olnBoard;
    OTHER_OUTLINE_MAP olnOther;
    std::list<std::unique_ptr<ROUTE_OUTLINE>> olnRoute;
    std::list<std::unique_ptr<PLACE_OUTLINE>> olnPlace;
    GROUP_OUTLINE_MAP olnGroup;
    std::list<std::unique_ptr<ROUTE_KO_OUTLINE>> olnRouteKeepout;
    std::list<std::unique_ptr<VIA_KO_OUTLINE>> olnViaKeepout;
    std::list<std::unique_ptr<PLACE_KO_OUTLINE>> olnPlaceKeepout;
};
