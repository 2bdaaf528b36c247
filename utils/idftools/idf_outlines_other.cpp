// The .OTHER_OUTLINE and .VIA_KEEPOUT sections: outlines with a side, and for the other outline
// an identifier and a thickness.

#include <iostream>
#include <locale>

#include "idf_error.h"
#include "idf_outlines.h"

using IDF3::PHRASE;

// Sets up, edits, reads and writes two kinds of board-file section through one class; the derived
// type changes just outlineType and single, and the read and write code picks its tokens and
// fields from outlineType. The setters and Clear first ask CheckOutlineOwner, and on refusal
// return false with the object unchanged, while readData assigns the fields directly. Lengths are
// held in millimetres. A new object has an invalid side, so one of type OUTLINE_OTHER needs a side
// before a non-empty outline can be written.
OTHER_OUTLINE::OTHER_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : side(IDF3::LAYER_INVALID) {
    parent = aParent;
    outlineType = IDF3::OUTLINE_OTHER;
    single = false;
}

OTHER_OUTLINE::~OTHER_OUTLINE() = default;

// The base constructor has already stored OUTLINE_OTHER and single = false, so both are
// overwritten here. With this type, readData and writeData leave side, identifier and thickness
// out, and the invalid side does no harm.
VIA_KO_OUTLINE::VIA_KO_OUTLINE(IDF3_OUTLINE_PARENT* aParent) : OTHER_OUTLINE(aParent) {
    outlineType = IDF3::OUTLINE_VIA_KEEPOUT;
    single = true;
}

// Takes text of any form, the empty string included; whether it can stand between quotes in the
// file is looked at later, in writeData.
bool OTHER_OUTLINE::SetOutlineIdentifier(const std::string& aUniqueID) {
    if (!CheckOutlineOwner("OTHER_OUTLINE::SetOutlineIdentifier", parent, owner, outlineType,
                           errormsg))
        return false;

    uniqueID = aUniqueID;
    return true;
}

const std::string& OTHER_OUTLINE::GetOutlineIdentifier() const {
    return uniqueID;
}

// A refused side also discards the earlier one: after TOP, a call with LAYER_BOTH returns false
// and leaves LAYER_INVALID, which writeData rejects for an OUTLINE_OTHER section with loops.
bool OTHER_OUTLINE::SetSide(IDF3::LAYER_KIND aSide) {
    if (!CheckOutlineOwner("OTHER_OUTLINE::SetSide", parent, owner, outlineType, errormsg))
        return false;

    if (aSide == IDF3::LAYER_TOP || aSide == IDF3::LAYER_BOTTOM) {
        side = aSide;
        return true;
    }

    errormsg = IDF3::Compose(IDF_STORED_TAG("OTHER_OUTLINE::SetSide"), "* BUG: invalid side (",
                             static_cast<int>(aSide), "); must be one of TOP/BOTTOM\n",
                             "* outline type: ", IDF3::OutlineKindText(outlineType));
    side = IDF3::LAYER_INVALID;
    return false;
}

IDF3::LAYER_KIND OTHER_OUTLINE::GetSide() const {
    return side;
}

bool OTHER_OUTLINE::Clear() {
    if (!CheckOutlineOwner("OTHER_OUTLINE::Clear", parent, owner, outlineType, errormsg))
        return false;

    clear();
    side = IDF3::LAYER_INVALID;
    uniqueID.clear();
    return true;
}

void OTHER_OUTLINE::readData(std::istream& aBoardFile, const std::string& aHeader,
                             IDF3::FILE_VERSION aIdfVersion) {
    static const char* const METHOD = "OTHER_OUTLINE::readData";
    const bool other = outlineType == IDF3::OUTLINE_OTHER;
    SECTION_FRAME frame(*this, aBoardFile, METHOD);

    const std::string name =
        frame.SectionName(aHeader, "\n* BUG: invalid invocation: blank header line\n",
                          "* violation: section names must not be in quotes\n");

    if (!IDF3::MatchToken(other ? ".OTHER_OUTLINE" : ".VIA_KEEPOUT", name))
        frame.Fail(IDF3::Compose(
            "\n* invalid outline: ", IDF3::OutlineKindText(outlineType), "\n",
            other ? "* BUG: not an .OTHER outline\n" : "* BUG: not a .VIA_KEEPOUT outline\n"));

    // The owner stands on the header line after the section name, so it has to be read before
    // NextRecord moves the frame on to the next line.
    frame.ReadOwner(aIdfVersion);

    if (other) {
        frame.NextRecord("* violation: comment within .OTHER_OUTLINE section\n");
        IDF3::RECORD_READER& fields = frame.Fields();
        const IDF3::WORDING section = frame.Wording();

        // The three fields are taken in file order from a single record: identifier, thickness,
        // side. Swapping these statements would read the wrong field.
        uniqueID =
            fields.Text(section.Missing(PHRASE::Echoed("* violation: no outline identifier\n")),
                        "outline identifier");
        thickness = toMillimetres(
            fields.Number(section.Missing(PHRASE::Echoed("* violation: no thickness\n"))
                              .NotNumeric(PHRASE::Echoed("* violation: invalid thickness\n")),
                          "thickness"),
            aIdfVersion, METHOD);
        // Just version 3 has a side field. A record with an identifier, 1.5 and BOTTOM gives
        // LAYER_BOTTOM there; in another version the record ends for this code after 1.5 and the
        // side becomes LAYER_TOP.
        side = aIdfVersion == IDF3::VERSION_3
                   ? frame.Layer(section.Missing(PHRASE::Echoed("* violation: no board side\n"))
                                     .Invalid(PHRASE::Echoed(
                                         "* violation: invalid side (must be TOP or BOTTOM "
                                         "only)\n")),
                                 "board side", {IDF3::LAYER_TOP, IDF3::LAYER_BOTTOM})
                   : IDF3::LAYER_TOP;
    }

    readOutlines(aBoardFile, aIdfVersion);

    const std::string closing = frame.NextRecord("* violation: comment within section\n");

    if (!IDF3::MatchToken(other ? ".END_OTHER_OUTLINE" : ".END_VIA_KEEPOUT", closing))
        frame.Violation(other ? "* violation: no .END_OTHER_OUTLINE found\n"
                              : "* violation: no .END_VIA_KEEPOUT found\n",
                        nullptr);
}

void OTHER_OUTLINE::writeData(std::ostream& aBoardFile) {
    static const char* const METHOD = "OTHER_OUTLINE::writeData";

    // An outline without loops leaves no trace in the file, and its identifier and side go
    // unchecked.
    if (outlines.empty()) return;

    const bool other = outlineType == IDF3::OUTLINE_OTHER;

    // The identifier is put between quotes below with no escaping, so it is checked before
    // anything reaches the stream.
    if (other) checkQuotable(METHOD, "outline identifier", uniqueID);

    // The classic locale keeps the decimal point a dot and numbers free of digit grouping,
    // whatever the global locale. The stream keeps this locale after the call.
    aBoardFile.imbue(std::locale::classic());
    writeCommentLines(aBoardFile);
    aBoardFile << (other ? ".OTHER_OUTLINE " : ".VIA_KEEPOUT ");
    writeOwner(aBoardFile);

    if (other) {
        aBoardFile << "\"" << uniqueID << "\" ";
        writeLength(aBoardFile, thickness);
        aBoardFile << " ";

        if (side != IDF3::LAYER_TOP && side != IDF3::LAYER_BOTTOM)
            IDF_THROW(METHOD, "\n* invalid OTHER_OUTLINE side (neither top nor bottom): ",
                      static_cast<int>(side));

        IDF3::WriteLayersText(aBoardFile, side);
        aBoardFile << "\n";
    }

    writeLoops(aBoardFile);
    aBoardFile << (other ? ".END_OTHER_OUTLINE\n\n" : ".END_VIA_KEEPOUT\n\n");
}
