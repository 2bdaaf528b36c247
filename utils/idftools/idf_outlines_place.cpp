// The .PLACE_OUTLINE and .PLACE_KEEPOUT sections: an area on a side with its height limit.

#include <iostream>
#include <locale>
#include <optional>

#include "idf_error.h"
#include "idf_outlines.h"

namespace {

// Holds, reads and writes an area's side and height limit for two section kinds, told apart by
// outlineType. The height lives in the inherited thickness, in millimetres, where a negative value
// means that none was given. The setters and Clear change nothing when CheckOutlineOwner refuses,
// whereas readData assigns directly. This test of the three permitted sides serves both SetSide
// and writeData, so the two cannot drift apart; readData passes its own list of the same three to
// the frame.
bool IsPlacementSide(IDF3::LAYER_KIND aSide) {
    return aSide == IDF3::LAYER_TOP || aSide == IDF3::LAYER_BOTTOM || aSide == IDF3::LAYER_BOTH;
}

using IDF3::PHRASE;

}  // namespace

PLACE_OUTLINE::PLACE_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : side(IDF3::LAYER_INVALID) {
    parent = aParent;
    outlineType = IDF3::OUTLINE_PLACE;
    single = true;
    // No height given.
    thickness = -1.0;
}

// Only the type differs from the base: single stays true, and the thickness of -1.0 set there must
// be replaced before an outline with loops can be written, since a keep-out needs a height.
PLACE_KO_OUTLINE::PLACE_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : PLACE_OUTLINE(aParent) {
    outlineType = IDF3::OUTLINE_PLACE_KEEPOUT;
}

// A side outside the three replaces the stored one with LAYER_INVALID, so a failed call does not
// keep the earlier side.
bool PLACE_OUTLINE::SetSide(IDF3::LAYER_KIND aSide) {
    if (!CheckOutlineOwner("PLACE_OUTLINE::SetSide", parent, owner, outlineType, errormsg))
        return false;

    if (IsPlacementSide(aSide)) {
        side = aSide;
        return true;
    }

    side = IDF3::LAYER_INVALID;
    errormsg = IDF3::Compose(IDF_STORED_TAG("PLACE_OUTLINE::SetSide"), "* BUG: invalid layer (",
                             static_cast<int>(aSide), "): must be one of TOP/BOTTOM/BOTH\n",
                             "* outline type: ", IDF3::OutlineKindText(outlineType));
    return false;
}

IDF3::LAYER_KIND PLACE_OUTLINE::GetSide() const {
    return side;
}

// The test is written as >= so that NaN, for which each comparison is false, is refused along with
// negative numbers. The -1.0 that stands for no height can therefore not be set through this
// method; it comes from the constructor or from readData.
bool PLACE_OUTLINE::SetMaxHeight(double aHeight) {
    if (!CheckOutlineOwner("PLACE_OUTLINE::SetMaxHeight", parent, owner, outlineType, errormsg))
        return false;

    if (aHeight >= 0.0) {
        thickness = aHeight;
        return true;
    }

    thickness = 0.0;
    errormsg = IDF3::Compose(IDF_STORED_TAG("PLACE_OUTLINE::SetMaxHeight"),
                             "* BUG: invalid height (", aHeight, "): must be >= 0.0", "\n",
                             "* outline type: ", IDF3::OutlineKindText(outlineType));
    return false;
}

// Callers must be ready for a negative result, which means no limit was given and is not a length.
double PLACE_OUTLINE::GetMaxHeight() const {
    return thickness;
}

bool PLACE_OUTLINE::Clear() {
    if (!CheckOutlineOwner("PLACE_OUTLINE::Clear", parent, owner, outlineType, errormsg))
        return false;

    clear();
    thickness = 0.0;
    side = IDF3::LAYER_INVALID;
    return true;
}

void PLACE_OUTLINE::readData(std::istream& aBoardFile, const std::string& aHeader,
                             IDF3::FILE_VERSION aIdfVersion) {
    static const char* const METHOD = "PLACE_OUTLINE::readData";
    const bool keepout = outlineType == IDF3::OUTLINE_PLACE_KEEPOUT;
    SECTION_FRAME frame(*this, aBoardFile, METHOD);

    const std::string name =
        frame.SectionName(aHeader, "\n* BUG: invalid invocation: blank header line\n",
                          "* violation: section name must not be in quotes\n");

    if (!IDF3::MatchToken(keepout ? ".PLACE_KEEPOUT" : ".PLACE_OUTLINE", name))
        frame.Fail(keepout ? "\n* BUG: not a .PLACE_KEEPOUT" : "\n* BUG: not a .PLACE_OUTLINE");

    frame.ReadOwner(aIdfVersion);

    // A keep-out has the side and height record in each version, a placement outline only in
    // version 3. In a version 2 placement outline the loops follow the header directly, so asking
    // for a record here would swallow the first loop line.
    if (aIdfVersion == IDF3::VERSION_3 || keepout) {
        frame.NextRecord("* violation: comment within the section\n");
        side = frame.Layer(
            frame.Wording()
                .Missing(PHRASE::Echoed("* violation: no board side information\n"))
                .Invalid(PHRASE::Echoed(
                    "* violation: invalid board side: must be one of TOP/BOTTOM/BOTH\n")),
            "board side", {IDF3::LAYER_TOP, IDF3::LAYER_BOTTOM, IDF3::LAYER_BOTH});

        // The height is optional on a placement outline, required on a keep-out.
        const IDF3::WORDING wording =
            frame.Wording()
                .Missing(PHRASE::Echoed("* violation: missing thickness\n"))
                .NotNumeric(PHRASE::Echoed("* violation: invalid height\n"))
                .Invalid(PHRASE::Echoed("* violation: thickness < 0\n"));
        // Number returns a plain value that is wrapped in the optional, while OptionalNumber may
        // come back empty, so the lines below treat both kinds alike.
        const std::optional<double> height = keepout
                                                 ? frame.Fields().Number(wording, "height")
                                                 : frame.Fields().OptionalNumber(wording, "height");

        // The sign is tested on the number as written, before -1.0 can be stored as the mark for
        // no height. Otherwise a written -1 could pass for a missing field.
        if (height && *height < 0.0) frame.Fields().Fault(wording, wording.invalid, "height");

        // A placement record of TOP alone gives -1.0; TOP followed by 0 gives 0.0, which is a real
        // limit and is kept distinct.
        thickness = height ? toMillimetres(*height, aIdfVersion, METHOD) : -1.0;
    } else {
        side = IDF3::LAYER_TOP;
        thickness = 0.0;
    }

    readOutlines(aBoardFile, aIdfVersion);

    const std::string closing = frame.NextRecord("* violation: comment within section\n");
    std::string field;

    // The end token is taken as a field of the closing record, so a record that yields no field
    // fails just like one with the wrong token.
    if (!frame.Fields().Next(field) ||
        !IDF3::MatchToken(keepout ? ".END_PLACE_KEEPOUT" : ".END_PLACE_OUTLINE", field))
        frame.Fail(keepout ? "invalid .PLACE_KEEPOUT section: no .END_PLACE_KEEPOUT found"
                           : "invalid .PLACE_OUTLINE section: no .END_PLACE_OUTLINE found");
}

void PLACE_OUTLINE::writeData(std::ostream& aBoardFile) {
    static const char* const METHOD = "PLACE_OUTLINE::writeData";

    if (outlines.empty()) return;

    const bool keepout = outlineType == IDF3::OUTLINE_PLACE_KEEPOUT;

    // A keep-out needs its height; a negative one would not read back.
    if (keepout && thickness < 0.0)
        IDF_THROW(METHOD, "\n* invalid PLACE_KEEPOUT height (", thickness, "): must be >= 0.0");

    aBoardFile.imbue(std::locale::classic());
    writeCommentLines(aBoardFile);
    aBoardFile << (keepout ? ".PLACE_KEEPOUT " : ".PLACE_OUTLINE ");
    writeOwner(aBoardFile);

    // SetSide and readData admit just the three sides, so what is caught here is typically
    // LAYER_INVALID, left by the constructor, by Clear or by a refused SetSide.
    if (!IsPlacementSide(side))
        IDF_THROW(METHOD, "\n* invalid PLACE_OUTLINE/KEEPOUT side (", static_cast<int>(side),
                  "); must be one of TOP/BOTTOM/BOTH");

    IDF3::WriteLayersText(aBoardFile, side);

    // With -1.0 the line ends after the side, which readData turns back into -1.0; with 0.0 a zero
    // length is written. A keep-out with a negative height has already been thrown out above.
    if (!keepout && thickness < 0.0) {
        aBoardFile << "\n";
    } else {
        aBoardFile << " ";
        writeLength(aBoardFile, thickness);
        aBoardFile << "\n";
    }

    writeLoops(aBoardFile);
    aBoardFile << (keepout ? ".END_PLACE_KEEPOUT\n\n" : ".END_PLACE_OUTLINE\n\n");
}
