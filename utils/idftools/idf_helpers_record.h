#pragma once

// The reading frame every IDF record reader shares: the current line and its position, the
// reader's method and section, field helpers that word each fault in the reader's own terms,
// and the one conversion of lengths to millimetres. A header of its own: the text helpers of
// idf_helpers.h beneath it take one field at a time and know no reader, section or call site.

#include <initializer_list>
#include <ios>
#include <iosfwd>
#include <optional>
#include <string>

#include "idf_error.h"
#include "idf_helpers.h"

namespace IDF3 {

// One fault of a field as a reader words it, written whole: in the text "{name}" stands for
// the field's name and "{value}" for what the file holds there. The named constructors say what
// follows the text. A default phrase is no fault: the field passes where it would be (quotes
// that are accepted).
class PHRASE {
public:
    constexpr PHRASE() = default;

    // The text alone.
    static constexpr PHRASE Bare(const char* aText) { return PHRASE(aText, TAIL::NONE, nullptr); }
    // The text, the line echo ("* line: '<line>'\n") and the line's position, labelled aLabel.
    static constexpr PHRASE Echoed(const char* aText, const char* aLabel = "file position") {
        return PHRASE(aText, TAIL::ECHO, aLabel);
    }
    // The text and the position, without the line.
    static constexpr PHRASE Placed(const char* aText) {
        return PHRASE(aText, TAIL::POSITION, "file position");
    }
    // The text and the line quoted without its line break ("* line: '<line>'"), then the
    // position where aLabel names it.
    static constexpr PHRASE Quoting(const char* aText, const char* aLabel = nullptr) {
        return PHRASE(aText, TAIL::QUOTE, aLabel);
    }

    // True for the phrase that is no fault.
    constexpr bool Passes() const { return text == nullptr; }

    // aHeading and the text with the name and value put in, then the tail the phrase asks for.
    std::string Words(const char* aHeading, const char* aName, const std::string* aValue,
                      const std::string& aLine, std::streampos aPosition) const;

private:
    enum class TAIL { NONE, ECHO, POSITION, QUOTE };

    constexpr PHRASE(const char* aText, TAIL aTail, const char* aLabel)
        : text(aText), tail(aTail), label(aLabel) {}

    const char* text = nullptr;
    TAIL tail = TAIL::NONE;
    const char* label = nullptr;
};

// How a reader words the faults of its fields: a heading that opens every one, and one phrase
// for each fault, set by name (WORDING("invalid IDF file\n").Missing(...).NotNumeric(...)).
// "{name}" in the heading stands for the field's name as it does in a phrase. The heading is
// not copied, so that a wording costs nothing to build for each field: a literal, or a text
// that outlives the wording.
struct WORDING {
    explicit constexpr WORDING(const char* aHeading = "") : heading(aHeading) {}

    // The field is not there.
    constexpr WORDING Missing(const PHRASE& aPhrase) const {
        return With(&WORDING::missing, aPhrase);
    }
    // The field is quoted where quotes are refused.
    constexpr WORDING Quoted(const PHRASE& aPhrase) const {
        return With(&WORDING::quoted, aPhrase);
    }
    // The field is not a number.
    constexpr WORDING NotNumeric(const PHRASE& aPhrase) const {
        return With(&WORDING::notNumeric, aPhrase);
    }
    // The field is none of its keywords, or a value its reader refuses.
    constexpr WORDING Invalid(const PHRASE& aPhrase) const {
        return With(&WORDING::invalid, aPhrase);
    }

    const char* heading;
    PHRASE missing;
    PHRASE quoted;
    PHRASE notNumeric;
    PHRASE invalid;

private:
    constexpr WORDING With(PHRASE WORDING::*aMember, const PHRASE& aPhrase) const {
        WORDING copy = *this;
        copy.*aMember = aPhrase;
        return copy;
    }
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

    // The field helpers. Each takes the next field (or checks one taken already), names it
    // aName in its faults and words them by aWording, tagged with the caller's file and line.
    // A required field that is not there is the missing fault; an optional one comes back
    // empty. Quotes are refused where the wording has a quoted phrase.
    std::string Text(const WORDING& aWording, const char* aName,
                     CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});
    std::optional<std::string> OptionalText(const WORDING& aWording, const char* aName,
                                            CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});
    // A number: present (or optional), unquoted where the wording words quotes, numeric.
    double Number(const WORDING& aWording, const char* aName,
                  CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});
    std::optional<double> OptionalNumber(const WORDING& aWording, const char* aName,
                                         CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});
    // A keyword: present, the index of the one of aKeywords it matches (MatchToken); a null
    // keyword is one the file's version does not have. Anything else is the invalid fault.
    int Keyword(const WORDING& aWording, const char* aName,
                std::initializer_list<const char*> aKeywords,
                CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()});

    // The same checks of a field already taken (the first, often, which may also end the
    // section).
    void RefuseQuotes(const WORDING& aWording, const char* aName,
                      CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;
    double NumberOf(const std::string& aField, const WORDING& aWording, const char* aName,
                    CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;
    int KeywordOf(const std::string& aField, const WORDING& aWording, const char* aName,
                  std::initializer_list<const char*> aKeywords,
                  CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;
    // The index of the keyword aField matches, or -1.
    static int KeywordIndex(const std::string& aField,
                            std::initializer_list<const char*> aKeywords);

    // Converts a length read in aUnit; a unit the version does not have is a fault of ours,
    // not of the file.
    double Millimetres(double aValue, UNIT_KIND aUnit, FILE_VERSION aVersion,
                       CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;

    // Raises the phrase's fault of the named field; aValue is what the file holds there.
    [[noreturn]] void Fault(const WORDING& aWording, const PHRASE& aPhrase, const char* aName,
                            const std::string* aValue = nullptr,
                            CALL_SITE aSite = {__builtin_FILE(), __builtin_LINE()}) const;

private:
    std::istream& stream;
    const char* const method;
    const char* const section;
    std::string line;
    std::string scratch;  // the field of the number helpers
    std::streampos position;
    bool comment = false;
    bool quoted = false;
    int index = 0;
};

}  // namespace IDF3
