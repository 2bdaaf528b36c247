#include <istream>

#include "idf_common.h"
#include "idf_error.h"

namespace {

constexpr const char* METHOD = "IDF_NOTE::readNote";

// Marks the file as failed before raising, so the board reader sees where reading stopped.
#define NOTE_THROW(...)                    \
    do {                                   \
        aBoardState = IDF3::STAGE_INVALID; \
        IDF_THROW(METHOD, __VA_ARGS__);    \
    } while (0)

// Reads one of the numbers after x: missing, quoted and not-numeric checks.
double ReadNoteNumber(const std::string& aLine, std::streampos aPos, int& aIndex, const char* aWhat,
                      IDF3::READ_STAGE& aBoardState) {
    std::string field;
    bool quoted = false;

    if (!IDF3::GetIDFString(aLine, field, quoted, aIndex))
        NOTE_THROW("invalid IDFv3 file\n* Violation of specification: ", aWhat,
                   " in NOTES section is missing");

    if (quoted)
        NOTE_THROW("invalid IDFv3 file\n* Violation of specification: ", aWhat,
                   " in NOTES section must not be in quotes");

    double value = 0.0;

    if (!IDF3::ParseNumber(field, value))
        NOTE_THROW("invalid IDFv3 file\n* Violation of specification: ", aWhat,
                   " in NOTES section is not numeric\n", IDF3::LineEcho(aLine),
                   IDF3::FilePosition(aPos));

    return value;
}

}  // namespace

bool IDF_NOTE::readNote(std::istream& aBoardFile, IDF3::READ_STAGE& aBoardState,
                        IDF3::UNIT_KIND aBoardUnit) {
    std::string line;
    bool isComment = false;
    std::streampos pos;

    while (!IDF3::NextIDFLine(aBoardFile, line, isComment, pos) && aBoardFile.good()) {
    }

    if ((!aBoardFile.good() && !aBoardFile.eof()) || line.empty())
        NOTE_THROW("problems reading board notes");

    if (isComment)
        NOTE_THROW(
            "invalid IDFv3 file\n* Violation of specification: comment within a section "
            "(NOTES)");

    std::string field;
    bool quoted = false;
    int idx = 0;

    IDF3::GetIDFString(line, field, quoted, idx);

    if (quoted)
        NOTE_THROW(
            "invalid IDFv3 file\n* Violation of specification: X position in NOTES "
            "section must not be in quotes");

    if (IDF3::MatchToken(".END_NOTES", field)) return false;

    double px = 0.0;

    if (!IDF3::ParseNumber(field, px))
        NOTE_THROW(
            "invalid IDFv3 file\n* Violation of specification: X position in NOTES "
            "section is not numeric\n",
            IDF3::LineEcho(line), IDF3::FilePosition(pos));

    x = px;
    y = ReadNoteNumber(line, pos, idx, "Y position", aBoardState);
    height = ReadNoteNumber(line, pos, idx, "text height", aBoardState);
    length = ReadNoteNumber(line, pos, idx, "text length", aBoardState);

    if (!IDF3::GetIDFString(line, field, quoted, idx))
        NOTE_THROW(
            "invalid IDFv3 file\n* Violation of specification: text value in NOTES "
            "section is missing");

    text = field;

    if (aBoardUnit == IDF3::UNIT_THOU) {
        x *= IDF3::THOU_TO_MM;
        y *= IDF3::THOU_TO_MM;
        height *= IDF3::THOU_TO_MM;
        length *= IDF3::THOU_TO_MM;
    }

    return true;
}
