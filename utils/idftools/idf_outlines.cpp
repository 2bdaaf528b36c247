// The base of every outline kind: the ownership rule, the unit of lengths, comments and the
// reading frame the section readers share.

#include "idf_outlines.h"

#include <algorithm>
#include <iostream>
#include <locale>
#include <optional>

#include "idf_error.h"

namespace {

// Where the line after the header starts. Asked through the buffer, so that a stream already at
// its end (a header line without a final line feed) neither fails nor reports -1.
std::streampos StartPosition(std::istream& aStream) {
    if (aStream.good()) return aStream.tellg();
    // A failed state or a missing buffer leaves nothing to ask, so -1 stands for an unknown
    // position.
    if (aStream.bad() || !aStream.rdbuf()) return std::streampos(-1);
    // Reached when only the eof or fail bit is set. A call to tellg would then return -1, whereas
    // seeking by 0 from the current place on the buffer moves nothing, ignores the stream's flags
    // and returns the offset.
    return aStream.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
}

}  // namespace

namespace IDF3 {

// The switch has no default, so a value outside the enum falls through to the last return, which
// shows its number. Messages can therefore be built even for a corrupt kind.
std::string OutlineKindText(IDF3::OUTLINE_KIND aOutlineType) {
    switch (aOutlineType) {
        case OUTLINE_BOARD:
            return ".BOARD_OUTLINE";
        case OUTLINE_OTHER:
            return ".OTHER_OUTLINE";
        case OUTLINE_PLACE:
            return ".PLACEMENT_OUTLINE";
        case OUTLINE_ROUTE:
            return ".ROUTE_OUTLINE";
        case OUTLINE_PLACE_KEEPOUT:
            return ".PLACE_KEEPOUT";
        case OUTLINE_ROUTE_KEEPOUT:
            return ".ROUTE_KEEPOUT";
        case OUTLINE_VIA_KEEPOUT:
            return ".VIA_KEEPOUT";
        case OUTLINE_PLACE_REGION:
            return ".PLACE_REGION";
        case OUTLINE_COMPONENT:
            return "COMPONENT OUTLINE";
    }
    return Compose("[INVALID OUTLINE TYPE VALUE]:", static_cast<int>(aOutlineType));
}

}  // namespace IDF3

bool CheckOutlineOwner(const char* aSourceFile, int aSourceLine, const char* aFunctionName,
                       const IDF3_OUTLINE_PARENT* aParent, IDF3::OWNER_KIND aOwner,
                       IDF3::OUTLINE_KIND aOutlineType, std::string& aErrorString) {
    // Without a parent there is no CAD kind to judge by, so every change is refused.
    if (!aParent) {
        aErrorString =
            IDF3::Compose(IDF3::StoredErrorTag(aSourceFile, aSourceLine, aFunctionName, true),
                          "* BUG: outline's parent not set; cannot enforce ownership rules\n",
                          "* outline type: ", IDF3::OutlineKindText(aOutlineType));
        return false;
    }

    // Unowned outlines and component outlines may be changed under either CAD kind. This comes
    // after the parent test, so even an unowned outline is refused while it has no parent.
    if (aOwner == IDF3::OWNER_UNOWNED || aOutlineType == IDF3::OUTLINE_COMPONENT) return true;

    const IDF3::CAD_KIND cad = aParent->GetCadType();

    // The owner must match the parent's CAD kind: an OWNER_MCAD outline passes under
    // CAD_MECHANICAL, but under CAD_ELECTRICAL it drops to the error below, and the caller must
    // leave the outline as it is.
    if ((aOwner == IDF3::OWNER_MCAD && cad == IDF3::CAD_MECHANICAL) ||
        (aOwner == IDF3::OWNER_ECAD && cad == IDF3::CAD_ELECTRICAL))
        return true;

    aErrorString = IDF3::Compose(
        IDF3::StoredErrorTag(aSourceFile, aSourceLine, aFunctionName, false),
        "* ownership violation; CAD type is ", cad == IDF3::CAD_MECHANICAL ? "MCAD " : "ECAD ",
        "while outline owner is ", IDF3::OwnerText(aOwner), "\n",
        "* outline type: ", IDF3::OutlineKindText(aOutlineType));
    return false;
}

// A new outline has no parent, so the guarded SetThickness and Clear refuse to work until
// attachBoard has been called. The unguarded setThickness and clear work at once.
BOARD_OUTLINE::BOARD_OUTLINE()
    : owner(IDF3::OWNER_UNOWNED),
      outlineType(IDF3::OUTLINE_BOARD),
      single(false),
      unit(IDF3::UNIT_MM),
      parent(nullptr),
      thickness(0.0) {}

// The loops go with their list of unique_ptr. The parent is only borrowed and is not deleted here,
// so it has to outlive any guarded call on the outline.
BOARD_OUTLINE::~BOARD_OUTLINE() = default;

// Changes only how lengths are converted on reading and writing. The stored thickness is already
// in millimetres and is not rescaled, and the ownership rule is not consulted.
bool BOARD_OUTLINE::SetUnit(IDF3::UNIT_KIND aUnit) {
    switch (aUnit) {
        case IDF3::UNIT_MM:
        case IDF3::UNIT_THOU:
        case IDF3::UNIT_TNM:
            unit = aUnit;
            return true;
    }

    errormsg = IDF3::Compose(
        IDF_STORED_TAG("BOARD_OUTLINE::SetUnit"),
        "* BUG: invalid IDF UNIT (must be one of UNIT_MM or UNIT_THOU): ", static_cast<int>(aUnit),
        "\n", "* outline type: ", IDF3::OutlineKindText(outlineType));
    return false;
}

IDF3::UNIT_KIND BOARD_OUTLINE::GetUnit() const {
    return unit;
}

bool BOARD_OUTLINE::SetThickness(double aThickness) {
    if (!CheckOutlineOwner("BOARD_OUTLINE::SetThickness", parent, owner, outlineType, errormsg))
        return false;

    return setThickness(aThickness);
}

double BOARD_OUTLINE::GetThickness() const {
    return thickness;
}

bool BOARD_OUTLINE::Clear() {
    if (!CheckOutlineOwner("BOARD_OUTLINE::Clear", parent, owner, outlineType, errormsg))
        return false;

    // A virtual call, so an override of clear in a derived kind runs here too.
    clear();
    return true;
}

bool BOARD_OUTLINE::setThickness(double aThickness) {
    // Zero is accepted. A refused value leaves the old thickness in place.
    if (aThickness < 0.0) {
        errormsg = IDF3::Compose(IDF_STORED_TAG("BOARD_OUTLINE::setThickness"),
                                 "* BUG: aThickness < 0.0\n",
                                 "* outline type: ", IDF3::OutlineKindText(outlineType));
        return false;
    }

    thickness = aThickness;
    return true;
}

// Unit, thickness, parent and the last error text survive the reset.
void BOARD_OUTLINE::clear() {
    comments.clear();
    deleteLoops();
    // With the owner gone, CheckOutlineOwner lets either CAD kind change the outline again, as
    // long as a parent is attached.
    owner = IDF3::OWNER_UNOWNED;
}

void BOARD_OUTLINE::AppendComment(const std::string& aComment) {
    if (!aComment.empty()) comments.push_back(aComment);
}

// Comments ahead of an offending one are already in the stream when the exception leaves, so the
// output is then incomplete.
bool BOARD_OUTLINE::writeCommentLines(std::ostream& aBoardFile) {
    for (const std::string& comment : comments) {
        // A line break would turn the rest of the comment into a data line.
        if (comment.find_first_of("\r\n") != std::string::npos)
            IDF_THROW("BOARD_OUTLINE::writeCommentLines",
                      "\n* cannot write a comment that holds a line break: '", comment, "'");

        aBoardFile << "# " << comment << "\n";
    }

    // Without comments nothing was written, so the result is true whatever state the stream was in
    // on entry.
    return comments.empty() || !aBoardFile.fail();
}

void BOARD_OUTLINE::deleteLoops() {
    // Destroys the loops themselves, so every pointer obtained from GetOutline dangles afterwards.
    outlines.clear();
}

IDF_OUTLINE* BOARD_OUTLINE::GetOutline(std::size_t aIndex) {
    // On an empty list even index 0 is refused. The returned pointer stays owned by the list.
    if (aIndex >= outlines.size()) {
        errormsg = IDF3::Compose(IDF_STORED_TAG("BOARD_OUTLINE::GetOutline"), "* aIndex (", aIndex,
                                 ") is out of range (", outlines.size(), ")");
        return nullptr;
    }

    auto it = outlines.begin();
    std::advance(it, aIndex);
    return it->get();
}

double BOARD_OUTLINE::toMillimetres(double aValue, IDF3::FILE_VERSION aIdfVersion,
                                    const char* aMethod) const {
    // The helper converts the by-value parameter in place, and false means that the unit member
    // holds no known unit.
    if (!IDF3::ToMillimetres(aValue, unit, aIdfVersion))
        IDF_THROW(aMethod, "\n* BUG: invalid UNIT type: ", static_cast<int>(unit));

    return aValue;
}

// The fixed format and the precision stay set on the stream, so a later writer of numbers must set
// its own.
void BOARD_OUTLINE::writeLength(std::ostream& aBoardFile, double aValue) const {
    aBoardFile.setf(std::ios::fixed, std::ios::floatfield);

    if (writtenUnit() == IDF3::UNIT_THOU) {
        aBoardFile.precision(1);
        // For example, 2.54 mm is written as 100.0, and 1.6 mm, which is 62.99 thou, is rounded to
        // 63.0.
        aBoardFile << aValue / IDF3::THOU_TO_MM;
    } else {
        aBoardFile.precision(5);
        aBoardFile << aValue;
    }
}

// The text ends the line, so the owner has to be the last field written on it.
void BOARD_OUTLINE::writeOwner(std::ostream& aBoardFile) const {
    switch (owner) {
        case IDF3::OWNER_MCAD:
            aBoardFile << "MCAD\n";
            break;
        case IDF3::OWNER_ECAD:
            aBoardFile << "ECAD\n";
            break;
        default:
            aBoardFile << "UNOWNED\n";
            break;
    }
}

void BOARD_OUTLINE::checkQuotable(const char* aMethod, const char* aWhat,
                                  const std::string& aText) {
    // There is no escape character: such a text would not read back as the same field.
    if (aText.find_first_of("\"\r\n") != std::string::npos)
        IDF_THROW(aMethod, "\n* cannot write ", aWhat,
                  " (it holds a double quote or a line break): '", aText, "'");
}

// Use the frame in file order: SectionName loads the header line, ReadOwner continues on it, and
// NextRecord then moves to the lines below.
BOARD_OUTLINE::SECTION_FRAME::SECTION_FRAME(BOARD_OUTLINE& aOutline, std::istream& aStream,
                                            const char* aMethod)
    : outline(aOutline),
      record(aStream, aMethod, "", StartPosition(aStream)),
      // Not composed by a string stream, which would swallow a failed allocation.
      heading("\n* invalid outline: " + IDF3::OutlineKindText(aOutline.outlineType) + "\n") {}

std::string BOARD_OUTLINE::SECTION_FRAME::SectionName(const std::string& aHeader,
                                                      const char* aBlankMessage,
                                                      const char* aQuotedDetail) {
    std::string name;
    // Makes the header the current record. ReadOwner depends on this, since it takes the field
    // after the one read here.
    record.Start(aHeader);
    const bool present = record.Next(name);

    // An unterminated quote is no name, but a quoted one first.
    record.RefuseQuotes(Wording().Quoted(IDF3::PHRASE::Echoed(aQuotedDetail)), "section name");

    if (!present) Fail(aBlankMessage);

    return name;
}

void BOARD_OUTLINE::SECTION_FRAME::ReadOwner(IDF3::FILE_VERSION aIdfVersion) {
    const std::optional<std::string> field = record.OptionalText(Wording(), "OWNER");

    if (!field) {
        outline.owner = IDF3::OWNER_UNOWNED;

        // Only version 3 warns about a missing owner; other versions fall back silently.
        if (aIdfVersion == IDF3::VERSION_3)
            IDF3::WriteWarning(__FILE__, __LINE__, record.Method(),
                               "no OWNER; setting to UNOWNED\n");

        return;
    }

    IDF3::OWNER_KIND read = IDF3::OWNER_UNOWNED;

    if (!IDF3::ParseOwner(*field, read)) {
        IDF3::WriteWarning(__FILE__, __LINE__, record.Method(),
                           IDF3::Compose("invalid OWNER (reverting to UNOWNED): ", *field, "\n"));
        // Set again so that the result does not depend on what a failed ParseOwner left in the
        // variable.
        read = IDF3::OWNER_UNOWNED;
    }

    outline.owner = read;
}

std::string BOARD_OUTLINE::SECTION_FRAME::NextRecord(const char* aCommentDetail) {
    bool obtained = false;

    // Unlike the record reader's Read, a premature end keeps the position of the last line.
    while (record.Stream().good() && !obtained) obtained = record.ReadLine();

    // Tests the flag and not the stream, so a last line that ends at the end of the file still
    // counts as a record. There is no line to echo, hence the null.
    if (!obtained) Violation("* violation: premature end\n", nullptr);

    if (record.IsComment()) Violation(aCommentDetail, &record.Line());

    return record.Line();
}

IDF3::WORDING BOARD_OUTLINE::SECTION_FRAME::Wording() const {
    // Passes a pointer into the heading member, so the frame should outlive the wording made from
    // it.
    return IDF3::WORDING(heading.c_str());
}

IDF3::LAYER_KIND BOARD_OUTLINE::SECTION_FRAME::Layer(
    const IDF3::WORDING& aWording, const char* aName,
    std::initializer_list<IDF3::LAYER_KIND> aAllowed, IDF3::CALL_SITE aSite) {
    // The call site is handed on, so that a fault is tagged with the section reader's line and not
    // this one.
    const std::string field = record.Text(aWording, aName, aSite);
    IDF3::LAYER_KIND layer = IDF3::LAYER_INVALID;

    // The layer parser warns of a word that is no layer at all, before the fault.
    if (!IDF3::ParseIDFLayer(field, layer) ||
        std::find(aAllowed.begin(), aAllowed.end(), layer) == aAllowed.end())
        record.Fault(aWording, aWording.invalid, aName, &field, aSite);

    return layer;
}

void BOARD_OUTLINE::SECTION_FRAME::Violation(const std::string& aDetail,
                                             const std::string* aLine) const {
    IDF_THROW(record.Method(), "\n* invalid outline: ", IDF3::OutlineKindText(outline.outlineType),
              "\n", aDetail, aLine ? IDF3::LineEcho(*aLine) : std::string(), record.Where());
}

void BOARD_OUTLINE::SECTION_FRAME::Warn(const std::string& aDetail,
                                        const std::string* aLine) const {
    // Unlike Violation this returns, and the reader carries on with the value as it was read.
    IDF3::WriteWarning(
        __FILE__, __LINE__, record.Method(),
        IDF3::Compose("\n* invalid outline: ", IDF3::OutlineKindText(outline.outlineType), "\n",
                      aDetail, aLine ? IDF3::LineEcho(*aLine) : std::string(), record.Where(),
                      "\n"));
}

void BOARD_OUTLINE::SECTION_FRAME::Fail(const std::string& aMessage) const {
    IDF_THROW(record.Method(), aMessage);
}
