// The shared reading frame of the IDF record readers: lines, fields and their faults.

#include "idf_helpers_record.h"

#include <istream>

namespace IDF3 {

bool RECORD_READER::Read() {
    // Where the stream has already run out, the position to report is where it stopped; the
    // buffer knows it even when the stream state no longer lets tellg() tell.
    if (!stream.good() && stream.rdbuf())
        position = stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);

    while (stream.good()) {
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

bool RECORD_READER::Next(std::string& aField) {
    return GetIDFString(line, aField, quoted, index);
}

std::string RECORD_READER::Text(const WORDING& aWording, const char* aName) {
    std::string field;

    if (!Next(field)) Fault(aWording, aWording.missing, aName);

    RefuseQuotes(aWording, aName);
    return field;
}

double RECORD_READER::Number(const WORDING& aWording, const char* aName) {
    return NumberOf(Text(aWording, aName), aWording, aName);
}

void RECORD_READER::RefuseQuotes(const WORDING& aWording, const char* aName) const {
    if (quoted && aWording.quoted.before) Fault(aWording, aWording.quoted, aName);
}

double RECORD_READER::NumberOf(const std::string& aField, const WORDING& aWording,
                               const char* aName) const {
    double value = 0.0;

    if (!ParseNumber(aField, value)) Fault(aWording, aWording.notNumeric, aName);

    return value;
}

int RECORD_READER::Keyword(const WORDING& aWording, const char* aName,
                           std::initializer_list<const char*> aKeywords) {
    const std::string field = Text(aWording, aName);
    const int found = KeywordIndex(field, aKeywords);

    if (found < 0) Fault(aWording, aWording.invalid, aName, &field);

    return found;
}

int RECORD_READER::KeywordIndex(const std::string& aField,
                                std::initializer_list<const char*> aKeywords) {
    int i = 0;

    for (const char* keyword : aKeywords) {
        if (keyword && MatchToken(keyword, aField)) return i;

        ++i;
    }

    return -1;
}

double RECORD_READER::Millimetres(double aValue, UNIT_KIND aUnit, FILE_VERSION aVersion) const {
    if (!ToMillimetres(aValue, aUnit, aVersion))
        IDF_THROW(method, "\n* BUG: invalid UNIT type: ", static_cast<int>(aUnit));

    return aValue;
}

void RECORD_READER::Fault(const WORDING& aWording, const PHRASE& aPhrase, const char* aName,
                          const std::string* aValue) const {
    std::string text =
        Compose(aWording.heading, aPhrase.before ? aPhrase.before : "", aName, aPhrase.after);

    if (aValue) text += *aValue + aPhrase.close;

    if (aPhrase.withLine) text += Echo() + Where();

    IDF_THROW(method, text);
}

}  // namespace IDF3
