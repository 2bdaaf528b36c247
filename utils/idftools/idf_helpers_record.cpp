// The shared reading frame of the IDF record readers: lines, fields and their faults.

#include "idf_helpers_record.h"

#include <istream>

namespace IDF3 {

// The buffer is asked for the stopping place once, before the loop, and only when the stream was
// no longer good on entry.
bool RECORD_READER::Read() {
    // Where the stream has already run out, the position to report is where it stopped; the
    // buffer knows it even when the stream state no longer lets tellg() tell.
    if (!stream.good() && stream.rdbuf())
        position = stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);

    while (stream.good()) {
        // The result is tested before the stream state, because a last line without a line feed is
        // usable although reading it sets the end-of-file flag.
        if (ReadLine()) return true;
    }

    return false;
}

bool RECORD_READER::ReadLine() {
    index = 0;
    quoted = false;
    return NextIDFLine(stream, line, comment, position);
}

void RECORD_READER::Start(const std::string& aLine) {
    line = aLine;
    comment = false;
    index = 0;
    quoted = false;
}

// The shared index moves past each field taken, so fields come strictly left to right until
// ReadLine or Start resets it.
bool RECORD_READER::Next(std::string& aField) {
    return GetIDFString(line, aField, quoted, index);
}

std::string RECORD_READER::Text(const WORDING& aWording, const char* aName, CALL_SITE aSite) {
    std::string field;

    if (!Next(field)) Fault(aWording, aWording.missing, aName, nullptr, aSite);

    RefuseQuotes(aWording, aName, aSite);
    return field;
}

double RECORD_READER::Number(const WORDING& aWording, const char* aName, CALL_SITE aSite) {
    return NumberOf(Text(aWording, aName, aSite), aWording, aName, aSite);
}

void RECORD_READER::RefuseQuotes(const WORDING& aWording, const char* aName,
                                 CALL_SITE aSite) const {
    // The flag describes the field taken last, so this check must run before the next one is
    // taken. A null phrase start means the reader accepts quotes.
    if (quoted && aWording.quoted.before) Fault(aWording, aWording.quoted, aName, nullptr, aSite);
}

double RECORD_READER::NumberOf(const std::string& aField, const WORDING& aWording,
                               const char* aName, CALL_SITE aSite) const {
    double value = 0.0;

    // Fault does not return, so the initial 0.0 can never reach the caller as if it had been read.
    if (!ParseNumber(aField, value)) Fault(aWording, aWording.notNumeric, aName, nullptr, aSite);

    return value;
}

int RECORD_READER::Keyword(const WORDING& aWording, const char* aName,
                           std::initializer_list<const char*> aKeywords, CALL_SITE aSite) {
    const std::string field = Text(aWording, aName, aSite);
    const int found = KeywordIndex(field, aKeywords);

    if (found < 0) Fault(aWording, aWording.invalid, aName, &field, aSite);

    return found;
}

int RECORD_READER::KeywordIndex(const std::string& aField,
                                std::initializer_list<const char*> aKeywords) {
    int i = 0;

    for (const char* keyword : aKeywords) {
        // A null keyword matches nothing but still uses up its index: with {"A", nullptr, "C"} the
        // field "c" gives 2, so results stay aligned with the caller's list.
        if (keyword && MatchToken(keyword, aField)) return i;

        ++i;
    }

    return -1;
}

double RECORD_READER::Millimetres(double aValue, UNIT_KIND aUnit, FILE_VERSION aVersion,
                                  CALL_SITE aSite) const {
    // The parameter is a copy that is converted in place: 100 with UNIT_THOU becomes 2.54.
    if (!ToMillimetres(aValue, aUnit, aVersion))
        throw IDF_ERROR(aSite.file, method, aSite.line,
                        Compose("\n* BUG: invalid UNIT type: ", static_cast<int>(aUnit)));

    return aValue;
}

void RECORD_READER::Fault(const WORDING& aWording, const PHRASE& aPhrase, const char* aName,
                          const std::string* aValue, CALL_SITE aSite) const {
    std::string text =
        Compose(aWording.heading, aPhrase.before ? aPhrase.before : "", aName, aPhrase.after);

    if (aValue) text += *aValue + aPhrase.close;

    if (aPhrase.withLine) text += Echo() + Where();

    // The error carries the place where the reader called the helper, not this line.
    throw IDF_ERROR(aSite.file, method, aSite.line, text);
}

}  // namespace IDF3
