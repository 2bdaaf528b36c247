// The .PLACE_REGION section: a region on a side, named for the group of components it holds.

#include <iostream>
#include <locale>

#include "idf_error.h"
#include "idf_outlines.h"

namespace {

// Keeps a placement region's side, group name and single loop, and moves them between memory and
// the board file. This test of the permitted sides serves both SetSide and writeData, while
// readData passes the same three layers as its own list, so a change to one needs the other. The
// setters and Clear check the owner before touching anything and report a refusal through
// errormsg, whereas reading and writing raise faults.
bool IsRegionSide(IDF3::LAYER_KIND aSide) {
    return aSide == IDF3::LAYER_TOP || aSide == IDF3::LAYER_BOTTOM || aSide == IDF3::LAYER_BOTH;
}

using IDF3::PHRASE;

}  // namespace

GROUP_OUTLINE::GROUP_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : side(IDF3::LAYER_INVALID) {
    parent = aParent;
    outlineType = IDF3::OUTLINE_PLACE_REGION;
    single = true;
}

GROUP_OUTLINE::~GROUP_OUTLINE() = default;

// A refused owner or an unsuitable side returns false and leaves the earlier side in place.
bool GROUP_OUTLINE::SetSide(IDF3::LAYER_KIND aSide) {
    if (!CheckOutlineOwner("GROUP_OUTLINE::SetSide", parent, owner, outlineType, errormsg))
        return false;

    if (IsRegionSide(aSide)) {
        side = aSide;
        return true;
    }

    errormsg = IDF3::Compose("invalid side (", static_cast<int>(aSide),
                             "); must be one of TOP/BOTTOM/BOTH\n",
                             "* outline type: ", IDF3::OutlineKindText(outlineType));
    return false;
}

IDF3::LAYER_KIND GROUP_OUTLINE::GetSide() const {
    return side;
}

// Takes any text, the empty string included; whether it can be written between quotes is checked
// later, in writeData.
bool GROUP_OUTLINE::SetGroupName(std::string aGroupName) {
    if (!CheckOutlineOwner("GROUP_OUTLINE::SetGroupName", parent, owner, outlineType, errormsg))
        return false;

    groupName = std::move(aGroupName);
    return true;
}

const std::string& GROUP_OUTLINE::GetGroupName() const {
    return groupName;
}

bool GROUP_OUTLINE::Clear() {
    if (!CheckOutlineOwner("GROUP_OUTLINE::Clear", parent, owner, outlineType, errormsg))
        return false;

    clear();
    // The region needs a new side after this, from SetSide or readData, since writeData refuses
    // LAYER_INVALID once there are loops.
    side = IDF3::LAYER_INVALID;
    thickness = 0.0;
    groupName.clear();
    return true;
}

void GROUP_OUTLINE::readData(std::istream& aBoardFile, const std::string& aHeader,
                             IDF3::FILE_VERSION aIdfVersion) {
    SECTION_FRAME frame(*this, aBoardFile, "GROUP_OUTLINE::readData");

    const std::string name =
        frame.SectionName(aHeader, "\n* BUG: invalid invocation: blank header line",
                          "* violation: section name must not be in quotes\n");

    if (!IDF3::MatchToken(".PLACE_REGION", name)) frame.Fail("\n* BUG: not a .PLACE_REGION");

    frame.ReadOwner(aIdfVersion);

    // The second record carries the side first and the group name after it, and both are read from
    // this one line, so their order matters.
    frame.NextRecord("* violation: comment within section\n");
    IDF3::RECORD_READER& fields = frame.Fields();
    side =
        frame.Layer(frame.Wording()
                        .Missing(PHRASE::Echoed("* violation: no board side specified\n"))
                        .Invalid(PHRASE::Echoed(
                            "* violation: invalid board side, must be one of TOP/BOTTOM/BOTH\n")),
                    "board side", {IDF3::LAYER_TOP, IDF3::LAYER_BOTTOM, IDF3::LAYER_BOTH});
    groupName =
        fields.Text(frame.Wording().Missing(PHRASE::Echoed("* violation: no outline identifier\n")),
                    "group name");

    // The run ends at the first .END_ line, which goes back on the stream for the closing check
    // below.
    readOutlines(aBoardFile, aIdfVersion);

    frame.NextRecord("* violation: comment within section\n");
    std::string field;

    // Next is tested first, so a record that yields no field counts as a missing end line too.
    if (!fields.Next(field) || !IDF3::MatchToken(".END_PLACE_REGION", field))
        frame.Fail("\n* invalid .PLACE_REGION section: no .END_PLACE_REGION found");
}

void GROUP_OUTLINE::writeData(std::ostream& aBoardFile) {
    static const char* const METHOD = "GROUP_OUTLINE::writeData";

    // A region without loops writes nothing, and this comes before the other checks, so an empty
    // region with no side set is not an error.
    if (outlines.empty()) return;

    checkQuotable(METHOD, "group name", groupName);

    // The classic locale keeps the decimal point and leaves out digit grouping, whatever locale
    // the stream had; the stream keeps this setting afterwards.
    aBoardFile.imbue(std::locale::classic());
    writeCommentLines(aBoardFile);
    aBoardFile << ".PLACE_REGION ";
    writeOwner(aBoardFile);

    if (!IsRegionSide(side))
        IDF_THROW(METHOD, "\n* invalid PLACE_REGION side (must be TOP/BOTTOM/BOTH): ",
                  static_cast<int>(side));

    IDF3::WriteLayersText(aBoardFile, side);
    aBoardFile << " \"" << groupName << "\"\n";
    writeLoops(aBoardFile);
    aBoardFile << ".END_PLACE_REGION\n\n";
}
