#pragma once

// Every outline section of the board and library files, one class per kind on a shared base
// that owns the loops and reads and writes them.

#include <cstddef>
#include <initializer_list>
#include <ios>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "idf_common.h"
#include "idf_helpers.h"
#include "idf_helpers_record.h"

namespace IDF3 {

enum OUTLINE_KIND {
    OUTLINE_BOARD = 0,
    OUTLINE_OTHER,
    OUTLINE_PLACE,
    OUTLINE_ROUTE,
    OUTLINE_PLACE_KEEPOUT,
    OUTLINE_ROUTE_KEEPOUT,
    OUTLINE_VIA_KEEPOUT,
    OUTLINE_PLACE_REGION,
    OUTLINE_COMPONENT
};

// The kind's name as it appears in messages (not the section keyword).
std::string OutlineKindText(IDF3::OUTLINE_KIND aOutlineType);

}  // namespace IDF3

// What an outline needs from the board model that holds it. The board model implements it;
// the outline module never needs the board's own header, and tests can stand in for it.
class IDF3_OUTLINE_PARENT {
public:
    virtual IDF3::CAD_KIND GetCadType() const = 0;

protected:
    IDF3_OUTLINE_PARENT() = default;
    IDF3_OUTLINE_PARENT(const IDF3_OUTLINE_PARENT&) = default;
    IDF3_OUTLINE_PARENT& operator=(const IDF3_OUTLINE_PARENT&) = default;
    ~IDF3_OUTLINE_PARENT() = default;
};

// The ownership rule: may an outline of aOwner and aOutlineType be changed in aParent? On
// false the reason is stored in aErrorString, tagged with the caller's file, line and method.
bool CheckOutlineOwner(const char* aSourceFile, int aSourceLine, const char* aFunctionName,
                       const IDF3_OUTLINE_PARENT* aParent, IDF3::OWNER_KIND aOwner,
                       IDF3::OUTLINE_KIND aOutlineType, std::string& aErrorString);
// The same, tagged with the place of the call.
inline bool CheckOutlineOwner(const char* aFunctionName, const IDF3_OUTLINE_PARENT* aParent,
                              IDF3::OWNER_KIND aOwner, IDF3::OUTLINE_KIND aOutlineType,
                              std::string& aErrorString,
                              IDF3::CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) {
    return CheckOutlineOwner(aSite.file, aSite.line, aFunctionName, aParent, aOwner, aOutlineType,
                             aErrorString);
}

// The board's .BOARD_OUTLINE section and the base of every outline kind. Lengths are held in
// millimetres whatever the unit of the file.
class BOARD_OUTLINE {
public:
    using LOOP_LIST = std::list<std::unique_ptr<IDF_OUTLINE>>;
    using COMMENT_LIST = std::list<std::string>;

    BOARD_OUTLINE();
    virtual ~BOARD_OUTLINE();

    BOARD_OUTLINE(const BOARD_OUTLINE&) = delete;
    BOARD_OUTLINE& operator=(const BOARD_OUTLINE&) = delete;

    virtual bool SetUnit(IDF3::UNIT_KIND aUnit);
    virtual IDF3::UNIT_KIND GetUnit() const;
    // Guarded by the ownership rule.
    virtual bool SetThickness(double aThickness);
    virtual double GetThickness() const;
    // Guarded reset to the empty state.
    virtual bool Clear();
    // Unguarded; refuses a negative value.
    virtual bool setThickness(double aThickness);
    // Unguarded reset: comments, loops and owner.
    virtual void clear();
    // Reads the section whose header line is aHeader; the stream stands after it. On return
    // the stream stands after the section's closing line. Raises IDF_ERROR.
    virtual void readData(std::istream& aBoardFile, const std::string& aHeader,
                          IDF3::FILE_VERSION aIdfVersion);
    // Writes the section in the form readData reads. Raises IDF_ERROR.
    virtual void writeData(std::ostream& aBoardFile);

    void attachBoard(IDF3_OUTLINE_PARENT* aParent) { parent = aParent; }
    IDF3_OUTLINE_PARENT* GetParent() const { return parent; }

    void AppendComment(const std::string& aComment);
    const COMMENT_LIST& GetComments() const { return comments; }

    void deleteLoops();
    const LOOP_LIST& GetLoops() const { return outlines; }
    std::size_t CountLoops() const { return outlines.size(); }
    // Null (with the reason in the error text) when aIndex is out of range.
    IDF_OUTLINE* GetOutline(std::size_t aIndex);

    IDF3::OWNER_KIND GetOwner() const { return owner; }
    IDF3::OUTLINE_KIND GetOutlineType() const { return outlineType; }
    bool IsSingleLoop() const { return single; }
    const std::string& GetError() const { return errormsg; }

protected:
    // Reads the run of loop records up to (not including) the line that ends it.
    void readOutlines(std::istream& aBoardFile, IDF3::FILE_VERSION aIdfVersion);
    // Writes one loop as records; aIndex is its position in the list.
    void writeOutline(std::ostream& aBoardFile, IDF_OUTLINE* aOutline, std::size_t aIndex);
    void writeLoops(std::ostream& aBoardFile);
    bool writeCommentLines(std::ostream& aBoardFile);

    // A length read from a file, in millimetres by the unit rule; aMethod names the reader.
    double toMillimetres(double aValue, IDF3::FILE_VERSION aIdfVersion, const char* aMethod) const;
    // A length in the unit of the file, in its fixed-point format.
    void writeLength(std::ostream& aBoardFile, double aValue) const;
    // The unit lengths are written in: thou for thou, millimetres for every other unit.
    IDF3::UNIT_KIND writtenUnit() const {
        return unit == IDF3::UNIT_THOU ? IDF3::UNIT_THOU : IDF3::UNIT_MM;
    }
    // "MCAD\n", "ECAD\n" or "UNOWNED\n".
    void writeOwner(std::ostream& aBoardFile) const;
    // Refuses a text that cannot be written back as one field between double quotes.
    static void checkQuotable(const char* aMethod, const char* aWhat, const std::string& aText);

    // The steps of readOutlines and their working state.
    class LOOP_READER;

    // The reading frame that every section reader shares: the section-name and owner fields
    // of the header line, the next record, and the layout of a violation.
    class SECTION_FRAME {
    public:
        // aMethod names the reader in every diagnostic.
        SECTION_FRAME(BOARD_OUTLINE& aOutline, std::istream& aStream, const char* aMethod);

        // The first field of the header line. Raises aBlankMessage (a plain message) when
        // there is none, the violation aQuotedDetail with the header line when it is quoted.
        std::string SectionName(const std::string& aHeader, const char* aBlankMessage,
                                const char* aQuotedDetail);
        // The owner field that follows the section name on its header line; warns and falls back
        // to UNOWNED.
        void ReadOwner(IDF3::FILE_VERSION aIdfVersion);
        // The next non-blank line; a premature end, or a comment (aCommentDetail), is a
        // violation.
        std::string NextRecord(const char* aCommentDetail);
        // The fields of the record NextRecord read last, through the record reader's helpers.
        IDF3::RECORD_READER& Fields() { return record; }
        // The wording of a field fault of this section: it opens as a violation does, and
        // the phrases that echo the line echo the record the field is on.
        IDF3::WORDING Wording() const;
        // The next field as a layer keyword, one of aAllowed; a word that is no layer is warned
        // of as well. The text helper's faults, and the invalid one for any other word.
        IDF3::LAYER_KIND Layer(const IDF3::WORDING& aWording, const char* aName,
                               std::initializer_list<IDF3::LAYER_KIND> aAllowed,
                               IDF3::CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});

        // Raises a violation: heading, aDetail, the line when given, the file position.
        [[noreturn]] void Violation(const std::string& aDetail, const std::string* aLine) const;
        // Writes a warning in the violation's layout, for a fault read past as written.
        void Warn(const std::string& aDetail, const std::string* aLine) const;
        // Raises a plain message without the violation layout.
        [[noreturn]] void Fail(const std::string& aMessage) const;

    private:
        BOARD_OUTLINE& outline;
        IDF3::RECORD_READER record;
        std::string heading;  // of Wording()
    };

    std::string errormsg;
    LOOP_LIST outlines;
    IDF3::OWNER_KIND owner;
    IDF3::OUTLINE_KIND outlineType;
    bool single;
    COMMENT_LIST comments;
    IDF3::UNIT_KIND unit;
    IDF3_OUTLINE_PARENT* parent;
    double thickness;
};

// .OTHER_OUTLINE: an outline with cut-outs, an identifier, a thickness and a side.
class OTHER_OUTLINE : public BOARD_OUTLINE {
public:
    explicit OTHER_OUTLINE(IDF3_OUTLINE_PARENT* aParent);
    ~OTHER_OUTLINE() override;

    virtual bool SetOutlineIdentifier(const std::string& aUniqueID);
    virtual const std::string& GetOutlineIdentifier() const;
    virtual bool SetSide(IDF3::LAYER_KIND aSide);
    virtual IDF3::LAYER_KIND GetSide() const;

    bool Clear() override;
    void readData(std::istream& aBoardFile, const std::string& aHeader,
                  IDF3::FILE_VERSION aIdfVersion) override;
    void writeData(std::ostream& aBoardFile) override;

protected:
    std::string uniqueID;
    IDF3::LAYER_KIND side;
};

// .VIA_KEEPOUT: one loop; reads and writes through OTHER_OUTLINE.
class VIA_KO_OUTLINE : public OTHER_OUTLINE {
public:
    explicit VIA_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent);
};

// .ROUTE_OUTLINE: one loop on the given routing layers.
class ROUTE_OUTLINE : public BOARD_OUTLINE {
public:
    explicit ROUTE_OUTLINE(IDF3_OUTLINE_PARENT* aParent);

    virtual bool SetLayers(IDF3::LAYER_KIND aLayer);
    virtual IDF3::LAYER_KIND GetLayers() const;

    bool Clear() override;
    void readData(std::istream& aBoardFile, const std::string& aHeader,
                  IDF3::FILE_VERSION aIdfVersion) override;
    void writeData(std::ostream& aBoardFile) override;

protected:
    IDF3::LAYER_KIND layers;
};

// .ROUTE_KEEPOUT: reads and writes through ROUTE_OUTLINE.
class ROUTE_KO_OUTLINE : public ROUTE_OUTLINE {
public:
    explicit ROUTE_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent);
};

// .PLACE_OUTLINE: one loop on a side, with an optional maximum height (the thickness member;
// negative means none).
class PLACE_OUTLINE : public BOARD_OUTLINE {
public:
    explicit PLACE_OUTLINE(IDF3_OUTLINE_PARENT* aParent);

    virtual bool SetSide(IDF3::LAYER_KIND aSide);
    virtual IDF3::LAYER_KIND GetSide() const;
    virtual bool SetMaxHeight(double aHeight);
    virtual double GetMaxHeight() const;

    bool Clear() override;
    void readData(std::istream& aBoardFile, const std::string& aHeader,
                  IDF3::FILE_VERSION aIdfVersion) override;
    void writeData(std::ostream& aBoardFile) override;

protected:
    IDF3::LAYER_KIND side;
};

// .PLACE_KEEPOUT: reads and writes through PLACE_OUTLINE; its height is required.
class PLACE_KO_OUTLINE : public PLACE_OUTLINE {
public:
    explicit PLACE_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent);
};

// .PLACE_REGION: one loop on a side, named by a component group.
class GROUP_OUTLINE : public BOARD_OUTLINE {
public:
    explicit GROUP_OUTLINE(IDF3_OUTLINE_PARENT* aParent);
    ~GROUP_OUTLINE() override;

    virtual bool SetSide(IDF3::LAYER_KIND aSide);
    virtual IDF3::LAYER_KIND GetSide() const;
    virtual bool SetGroupName(std::string aGroupName);
    virtual const std::string& GetGroupName() const;

    bool Clear() override;
    void readData(std::istream& aBoardFile, const std::string& aHeader,
                  IDF3::FILE_VERSION aIdfVersion) override;
    void writeData(std::ostream& aBoardFile) override;

protected:
    IDF3::LAYER_KIND side;
    std::string groupName;
};

// A library file's .ELECTRICAL or .MECHANICAL section: the footprint loop and height of a
// component, keyed by geometry and part name, with a count of the placements using it.
class IDF3_COMP_OUTLINE : public BOARD_OUTLINE {
public:
    using PROPERTY_MAP = std::map<std::string, std::string>;

    explicit IDF3_COMP_OUTLINE(IDF3_OUTLINE_PARENT* aParent);
    ~IDF3_COMP_OUTLINE() override;

    bool Clear() override;
    // aHeader is the section keyword (the first field of the section line).
    void readData(std::istream& aLibFile, const std::string& aHeader,
                  IDF3::FILE_VERSION aIdfVersion) override;
    // Writes nothing for an outline that no placement uses.
    void writeData(std::ostream& aLibFile) override;

    // Geometry name "_" part name; empty when both names are.
    const std::string& GetOutlineUID();
    IDF3::COMP_KIND GetCompType() const { return compType; }
    const std::string& GetGeomName() const { return geometryName; }
    const std::string& GetPartName() const { return partName; }
    const PROPERTY_MAP& GetProperties() const { return props; }
    int GetRefCount() const { return refNum; }

    int incrementRef();
    // The new count, or -1 (with the error text set) when the count is already 0.
    int decrementRef();

    // Turns the outline into the star that stands in for an outline missing from the library.
    bool MakePlaceholder(const std::string& aGeomName, const std::string& aPartName);
    // True for an outline made by MakePlaceholder.
    bool IsPlaceholder() const { return placeholder; }

protected:
    void readProperties(std::istream& aLibFile);
    // Clear without the ownership test.
    void resetOutline();

    std::string uid;
    std::string geometryName;
    std::string partName;
    IDF3::COMP_KIND compType;
    int refNum;
    PROPERTY_MAP props;
    bool placeholder = false;
};
