// The reader of one .NOTES record (IDF version 3 only), in the common layer with the note's
// plain value for the same reason as the drill reader.

#include "idf_common_note.h"

#include <istream>

#include "idf_common.h"
#include "idf_error.h"
#include "idf_helpers_record.h"

namespace {

constexpr const char* METHOD = "IDF_NOTE::readNote";

// Only the numbers that are no numbers echo their line.
const IDF3::WORDING NOTE_WORDING =
    IDF3::WORDING("invalid IDFv3 file\n* Violation of specification: ")
        .Missing(IDF3::PHRASE::Bare("{name} in NOTES section is missing"))
        .Quoted(IDF3::PHRASE::Bare("{name} in NOTES section must not be in quotes"))
        .NotNumeric(IDF3::PHRASE::Echoed("{name} in NOTES section is not numeric\n"));

// The record, or false for the section's end.
bool ReadNoteRecord(IDF3::RECORD_READER& aReader, IDF_NOTE& aNote, IDF3::UNIT_KIND aUnit) {
    if (!aReader.ReadIntact() || aReader.Line().empty())
        IDF_THROW(METHOD, "problems reading board notes");

    if (aReader.IsComment())
        IDF_THROW(METHOD,
                  "invalid IDFv3 file\n* Violation of specification: comment within a section "
                  "(NOTES)");

    std::string field;
    aReader.Next(field);
    aReader.RefuseQuotes(NOTE_WORDING, "X position");

    if (IDF3::MatchToken(".END_NOTES", field)) return false;

    const double x = aReader.NumberOf(field, NOTE_WORDING, "X position");
    const double y = aReader.Number(NOTE_WORDING, "Y position");
    const double height = aReader.Number(NOTE_WORDING, "text height");
    const double length = aReader.Number(NOTE_WORDING, "text length");

    aNote.x = x;
    aNote.y = y;
    aNote.height = height;
    aNote.length = length;

    // The text is the one field that may be quoted.
    aNote.text = aReader.Text(NOTE_WORDING.Quoted(IDF3::PHRASE()), "text value");

    // Notes exist in version 3 only, which knows millimetres and thou; any other unit leaves
    // the values as they were read.
    for (double* value : {&aNote.x, &aNote.y, &aNote.height, &aNote.length})
        IDF3::ToMillimetres(*value, aUnit, IDF3::VERSION_3);

    return true;
}

}  // namespace

bool IDF_NOTE::readNote(std::istream& aBoardFile, IDF3::READ_STAGE& aBoardState,
                        IDF3::UNIT_KIND aBoardUnit) {
    IDF3::RECORD_READER reader(aBoardFile, METHOD, "NOTES");

    // Every violation marks the file as failed, so the board reader sees where reading stopped.
    try {
        return ReadNoteRecord(reader, *this, aBoardUnit);
    } catch (const IDF_ERROR&) {
        aBoardState = IDF3::STAGE_INVALID;
        throw;
    }
}
