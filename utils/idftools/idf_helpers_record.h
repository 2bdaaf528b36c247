#pragma once

// The reading frame every IDF record reader shares: the current line and its position, the
// reader's method and section, field helpers that word each fault in the reader's own terms,
// and the one conversion of lengths to millimetres. A header of its own: the text helpers of
// idf_helpers.h beneath it take one field at a time and know no reader, section or call site.

#include <initializer_list>
#include <ios>
#include <iosfwd>
#include <string>

#include "idf_error.h"
#include "idf_helpers.h"

namespace IDF3 {

// One fault of a field as a reader words it: the wording's heading, `before`, the field's
// name and `after`; for a value that is none of the field's keywords the value and `close`
// follow. With `withLine` the line echo and the file position end the text. A null `before`
// lets the field pass where the fault would be (an optional field, quotes that are accepted).
struct PHRASE {
    const char* before = nullptr;
    const char* after = "";
    bool withLine = false;
    const char* close = "";
};

// How a reader words the faults of its fields.
struct WORDING {
    const char* heading = "";
    PHRASE missing;
    PHRASE quoted;
    PHRASE notNumeric;
    PHRASE invalid;
};

// Where a reader called a field helper: the helper's faults carry the reader's file and line,
// as a fault the reader raised itself would. The defaults take the place of the call.
struct CALL_SITE {
    const char* file;
    int line;
};

class RECORD_READER {
public:
    // aSection names the section in the reader's messages ("DRILLED HOLES"); aStart is the
    // position to report before any line has been read.
    RECORD_READER(std::istream& aStream, const char* aMethod, const char* aSection = "",
                  std::streampos aStart = std::streampos(0))
        : stream(aStream), method(aMethod), section(aSection), position(aStart) {}

    RECORD_READER(const RECORD_READER&) = delete;
    RECORD_READER& operator=(const RECORD_READER&) = delete;

    // Reads lines until one is usable (data or a comment) and starts its fields. False when
    // the stream stopped being good before one was found; a last line without a final line
    // feed still counts. Where the stream had already run out, the position becomes the place
    // where it stopped.
    bool Read();
    // Read, and false too where the stream failed other than by reaching its end: the check of
    // a reader that reports a file it could not read.
    bool ReadIntact() { return Read() && !(stream.fail() && !stream.eof()); }
    // Reads one line and starts its fields: NextIDFLine, so false for a blank line too.
    bool ReadLine();
    // Starts the fields of a line another reader took (a section's header line); the position
    // stays where it is.
    void Start(const std::string& aLine);

    std::istream& Stream() const { return stream; }
    const std::string& Line() const { return line; }
    std::streampos Position() const { return position; }
    bool IsComment() const { return comment; }
    const char* Method() const { return method; }
    const char* Section() const { return section; }

    // "* line: '<line>'\n" and "* file position: <n>" of the current line.
    std::string Echo() const { return LineEcho(line); }
    std::string Where() const { return FilePosition(position); }

    // The next field, quoted or not; false (aField unchanged) when the line has no more.
    bool Next(std::string& aField);
    // Whether the field taken last was quoted.
    bool Quoted() const { return quoted; }

    // The next field, which must be present; quotes are refused where the wording words them.
    std::string Text(const WORDING& aWording, const char* aName,
                     CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});
    // The next field as a number: present, unquoted where the wording words quotes, numeric.
    double Number(const WORDING& aWording, const char* aName,
                  CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});
    // Checks of a field already taken (the first, often, which may also end the section).
    void RefuseQuotes(const WORDING& aWording, const char* aName,
                      CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;
    double NumberOf(const std::string& aField, const WORDING& aWording, const char* aName,
                    CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;
    // The next field, present, as the index of the keyword it matches (MatchToken); a null
    // keyword is one the file's version does not have. Anything else is the invalid fault.
    int Keyword(const WORDING& aWording, const char* aName,
                std::initializer_list<const char*> aKeywords,
                CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});
    // The index of the keyword aField matches, or -1.
    static int KeywordIndex(const std::string& aField,
                            std::initializer_list<const char*> aKeywords);

    // Converts a length read in aUnit; a unit the version does not have is a fault of ours,
    // not of the file.
    double Millimetres(double aValue, UNIT_KIND aUnit, FILE_VERSION aVersion,
                       CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;

    // Raises the phrase's fault of the named field; aValue for the invalid fault.
    [[noreturn]] void Fault(const WORDING& aWording, const PHRASE& aPhrase, const char* aName,
                            const std::string* aValue = nullptr,
                            CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;

private:
    std::istream& stream;
    const char* const method;
    const char* const section;
    std::string line;
    std::streampos position;
    bool comment = false;
    bool quoted = false;
    int index = 0;
};

}  // namespace IDF3
