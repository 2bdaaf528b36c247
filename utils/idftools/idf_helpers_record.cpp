// The shared reading frame of the IDF record readers: lines, fields and their faults.

#include "idf_helpers_record.h"

#include <istream>
#include <utility>

namespace IDF3 {

// Takes IDF text line by line, hands out the fields of the current line in order, and turns them
// into text, numbers or keyword indexes. Read, ReadLine or Start sets the line and rewinds its
// fields; the helpers then go through Next, so they must be called in the order the fields stand.
// A field that breaks its rule ends in Fault, which throws an IDF_ERROR built from the caller's
// WORDING and the line and position held at that moment.
bool RECORD_READER::Read() {
    // Where the stream has already run out, the position to report is where it stopped; the
    // buffer knows it even when the stream state no longer lets tellg() tell.
    if (!stream.good() && stream.rdbuf())
        position = stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);

    // A false from ReadLine may only mean a blank line, so the stream's state decides when to
    // stop.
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

// The position is still that of the last read, so a later fault quotes aLine beside that older
// place.
void RECORD_READER::Start(const std::string& aLine) {
    line = aLine;
    comment = false;
    index = 0;
    quoted = false;
}

bool RECORD_READER::Next(std::string& aField) {
    return GetIDFString(line, aField, quoted, index);
}

std::string PHRASE::Words(const char* aHeading, const char* aName, const std::string* aValue,
                          const std::string& aLine, std::streampos aPosition) const {
    // Heading and text are joined first so that markers in either are replaced. A phrase without
    // text falls back to the bare field name.
    const std::string pattern = std::string(aHeading ? aHeading : "") + (text ? text : "{name}");
    const std::string name = aName ? aName : "";
    static const std::string NAME = "{name}";
    static const std::string VALUE = "{value}";
    std::string words;

    // One pass over the pattern: a name or value that holds a marker stays as it is.
    for (std::size_t i = 0; i < pattern.size();) {
        // With the pattern "bad {name}: {value}", name "X" and value "{name}", the result is "bad
        // X: {name}", since i only moves through the pattern and never through what was put in.
        if (pattern.compare(i, NAME.size(), NAME) == 0) {
            words += name;
            i += NAME.size();
        } else if (pattern.compare(i, VALUE.size(), VALUE) == 0) {
            if (aValue) words += *aValue;
            i += VALUE.size();
        } else {
            words += pattern[i++];
        }
    }

    switch (tail) {
        case TAIL::NONE:
            break;
        case TAIL::ECHO:
            words += LineEcho(aLine) + FilePosition(aPosition, label);
            break;
        case TAIL::POSITION:
            words += FilePosition(aPosition, label);
            break;
        case TAIL::QUOTE:
            words += LineQuote(aLine);
            if (label) words += FilePosition(aPosition, label);
            break;
    }

    return words;
}

std::string RECORD_READER::Text(const WORDING& aWording, const char* aName, CALL_SITE aSite) {
    std::optional<std::string> field = OptionalText(aWording, aName, aSite);

    // Fault does not return, so the field is known to be there when it is dereferenced below.
    if (!field) Fault(aWording, aWording.missing, aName, nullptr, aSite);

    return std::move(*field);
}

std::optional<std::string> RECORD_READER::OptionalText(const WORDING& aWording, const char* aName,
                                                       CALL_SITE aSite) {
    std::string field;

    if (!Next(field)) return std::nullopt;

    RefuseQuotes(aWording, aName, aSite);
    return field;
}

double RECORD_READER::Number(const WORDING& aWording, const char* aName, CALL_SITE aSite) {
    const std::optional<double> value = OptionalNumber(aWording, aName, aSite);

    if (!value) Fault(aWording, aWording.missing, aName, nullptr, aSite);

    return *value;
}

std::optional<double> RECORD_READER::OptionalNumber(const WORDING& aWording, const char* aName,
                                                    CALL_SITE aSite) {
    // Read into the reader's own buffer: the loop records hold three numbers a line.
    if (!Next(scratch)) return std::nullopt;

    RefuseQuotes(aWording, aName, aSite);
    return NumberOf(scratch, aWording, aName, aSite);
}

void RECORD_READER::RefuseQuotes(const WORDING& aWording, const char* aName,
                                 CALL_SITE aSite) const {
    // This looks at the field taken last, so it must run before another Next. No value is passed,
    // and "{value}" in a quoted phrase therefore becomes nothing.
    if (quoted && !aWording.quoted.Passes())
        Fault(aWording, aWording.quoted, aName, nullptr, aSite);
}

double RECORD_READER::NumberOf(const std::string& aField, const WORDING& aWording,
                               const char* aName, CALL_SITE aSite) const {
    double value = 0.0;

    if (!ParseNumber(aField, value)) Fault(aWording, aWording.notNumeric, aName, &aField, aSite);

    return value;
}

int RECORD_READER::Keyword(const WORDING& aWording, const char* aName,
                           std::initializer_list<const char*> aKeywords, CALL_SITE aSite) {
    // Text settles the missing and quoted faults before any matching. Passing aSite on matters:
    // left out, the defaults would record this line instead of the reader's.
    return KeywordOf(Text(aWording, aName, aSite), aWording, aName, aKeywords, aSite);
}

int RECORD_READER::KeywordOf(const std::string& aField, const WORDING& aWording, const char* aName,
                             std::initializer_list<const char*> aKeywords, CALL_SITE aSite) const {
    const int found = KeywordIndex(aField, aKeywords);

    if (found < 0) Fault(aWording, aWording.invalid, aName, &aField, aSite);

    return found;
}

int RECORD_READER::KeywordIndex(const std::string& aField,
                                std::initializer_list<const char*> aKeywords) {
    int i = 0;

    for (const char* keyword : aKeywords) {
        // A null keyword matches nothing but still takes up an index, so results mean the same for
        // every version: in {"A", nullptr, "C"}, a match with "C" gives 2. The first match wins.
        if (keyword && MatchToken(keyword, aField)) return i;

        ++i;
    }

    return -1;
}

double RECORD_READER::Millimetres(double aValue, UNIT_KIND aUnit, FILE_VERSION aVersion,
                                  CALL_SITE aSite) const {
    // The conversion works on this method's own copy of aValue. A refused unit throws directly,
    // without heading, line or position.
    if (!ToMillimetres(aValue, aUnit, aVersion))
        throw IDF_ERROR(aSite.file, method, aSite.line,
                        Compose("\n* BUG: invalid UNIT type: ", static_cast<int>(aUnit)));

    return aValue;
}

// The method name comes from the reader, the file and line from the call site.
void RECORD_READER::Fault(const WORDING& aWording, const PHRASE& aPhrase, const char* aName,
                          const std::string* aValue, CALL_SITE aSite) const {
    throw IDF_ERROR(aSite.file, method, aSite.line,
                    aPhrase.Words(aWording.heading, aName, aValue, line, position));
}

}  // namespace IDF3
