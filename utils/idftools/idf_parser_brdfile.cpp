// Reads a board file: the header, the sections one by one, and what may follow the last.

#include <algorithm>
#include <istream>
#include <locale>

#include "idf_error.h"
#include "idf_helpers_input.h"
#include "idf_helpers_record.h"
#include "idf_parser.h"
#include "idf_parser_internal.h"

void IDF3_BOARD::readBoardFile(const std::string& aFileName, bool aNoSubstituteOutlines) {
    IDF3::INPUT_FILE_BUF file;

    if (!file.Open(aFileName))
        IDF_THROW("IDF3_BOARD::readBoardFile", "\n* could not open file: '", aFileName, "'");

    std::istream brd(&file);

    // Only a bad stream raises; end of file and failed extractions are tested by the readers.
    // The stream closes on every way out, the throwing ones included.
    brd.exceptions(std::ios_base::badbit);
    brd.imbue(std::locale::classic());
    // Windows tools may open the file with a byte-order mark; it is no part of the header.
    IDF3::PARSER::SkipByteOrderMark(brd);

    IDF3::READ_STAGE state = IDF3::STAGE_START;
    readBrdHeader(brd, &state);
    readBrdBody(brd, &state, aNoSubstituteOutlines, aFileName);
}

void IDF3_BOARD::readBrdBody(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                             bool aNoSubstituteOutlines, const std::string& aFileName) {
    strayLines = 0;

    while (*aBoardState != IDF3::STAGE_PLACEMENT && aBoardFile.good())
        readBrdSection(aBoardFile, aBoardState, aNoSubstituteOutlines);

    if (!aBoardFile.good()) {
        if (aBoardFile.eof() &&
            (*aBoardState == IDF3::STAGE_OUTLINE || *aBoardState == IDF3::STAGE_PLACEMENT)) {
            warnStrayLines(aBoardFile);
            return;
        }

        IDF_THROW("IDF3_BOARD::readBoardFile", "\n* empty IDF file: '", aFileName, "'");
    }

    // After the placement records only comments may follow; they cannot be kept.
    IDF3::RECORD_READER reader(aBoardFile, "IDF3_BOARD::readBoardFile");

    while (reader.Read()) {
        if (!reader.IsComment())
            IDF_THROW("IDF3_BOARD::readBoardFile",
                      "invalid IDF file\n* Violation of specification: non-comment lines after "
                      "PLACEMENT section");

        IDF_WARN("IDF3_BOARD::readBoardFile", "[warning]: trailing comments after PLACEMENT\n");
    }

    warnStrayLines(aBoardFile);
}

void IDF3_BOARD::warnStrayLines(std::istream& aBoardFile) {
    if (strayLines == 0) return;

    // Line numbers are counted only now, and only up to the first stray line: reading never
    // needs them otherwise.
    aBoardFile.clear();
    aBoardFile.seekg(0);
    std::streamoff remaining = firstStrayLine;
    long long lineNumber = 1;
    char chunk[4096];

    while (remaining > 0 && aBoardFile) {
        aBoardFile.read(chunk, std::min<std::streamoff>(remaining, sizeof(chunk)));
        const std::streamsize got = aBoardFile.gcount();

        if (got <= 0) break;

        lineNumber += std::count(chunk, chunk + got, '\n');
        remaining -= got;
    }

    IDF_WARN("IDF3_BOARD::readBoardFile", "invalid IDF file\n", "* WARNING: ", strayLines,
             " lines outside any section were skipped (first at line ", lineNumber, ")\n");
}
