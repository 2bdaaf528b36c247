// The .BOARD_OUTLINE section: its owner, the board thickness and its closing; the loops are
// read by the reader all outline sections share.

#include <iostream>
#include <locale>

#include "idf_error.h"
#include "idf_outlines.h"

using IDF3::PHRASE;

// Reads and writes the board's own outline section. readData takes the section name from a header
// line its caller has already read, then the owner, one thickness record and the loops, and
// settles the thickness on a positive millimetre value before storing it. writeData puts the same
// parts out in the same order, so the two have to change together.
void BOARD_OUTLINE::readData(std::istream& aBoardFile, const std::string& aHeader,
                             IDF3::FILE_VERSION aIdfVersion) {
    static const char* const METHOD = "BOARD_OUTLINE::readData";
    SECTION_FRAME frame(*this, aBoardFile, METHOD);

    const std::string name = frame.SectionName(aHeader, "invalid invocation: blank header line",
                                               "* violation: section names may not be in quotes\n");

    if (!IDF3::MatchToken(".BOARD_OUTLINE", name))
        frame.Violation("* violation: not a board outline\n", &aHeader);

    frame.ReadOwner(aIdfVersion);

    frame.NextRecord("* violation: comment within .BOARD_OUTLINE section\n");
    const IDF3::WORDING wording =
        frame.Wording()
            .Missing(PHRASE::Placed("* violation: no thickness specified\n"))
            .NotNumeric(PHRASE::Echoed("* violation: invalid RECORD 2 (thickness)\n"));
    double value = toMillimetres(frame.Fields().Number(wording, "thickness"), aIdfVersion, METHOD);

    // The test follows the conversion to millimetres, so the default of 1.6 holds whatever unit
    // the file uses. A thickness of -1.6 takes the other branch and is stored as 1.6.
    if (value == 0.0) {
        IDF_WARN(METHOD, "\n* WARNING: setting board thickness to default 1.6mm (", value, ")\n");
        value = 1.6;
    } else if (value < 0.0) {
        value = -value;
        IDF_WARN(METHOD, "\n* WARNING: setting board thickness to positive number (", value, ")\n");
    }

    thickness = value;

    readOutlines(aBoardFile, aIdfVersion);

    // readOutlines stops at the first .END_ line and puts it back on the stream, so this reads
    // that line again to check its full name.
    const std::string closing = frame.NextRecord("* violation: comment within section\n");

    if (!IDF3::MatchToken(".END_BOARD_OUTLINE", closing))
        frame.Violation("* violation: no .END_BOARD_OUTLINE found\n", nullptr);
}

void BOARD_OUTLINE::writeData(std::ostream& aBoardFile) {
    aBoardFile.imbue(std::locale::classic());
    writeCommentLines(aBoardFile);
    aBoardFile << ".BOARD_OUTLINE ";
    writeOwner(aBoardFile);
    writeLength(aBoardFile, thickness);
    aBoardFile << "\n";
    writeLoops(aBoardFile);
    aBoardFile << ".END_BOARD_OUTLINE\n\n";
}
