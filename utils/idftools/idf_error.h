#pragma once

// The error every IDF reader and writer raises, with the message composing it uses; a header of
// its own so that the lowest layers can raise it without the rest of the library.

#include <exception>
#include <ios>
#include <locale>
#include <sstream>
#include <string>

// The one exception type of the IDF library. The whole text, tag included, is composed once
// in the constructor; there are no setters.
struct IDF_ERROR : public std::exception {
    // aSourceFile and aSourceMethod may be null; the text then says so in place of the name.
    IDF_ERROR(const char* aSourceFile, const char* aSourceMethod, int aSourceLine,
              const std::string& aMessage);
    ~IDF_ERROR() noexcept override;

    const char* what() const noexcept override;

private:
    std::string message;
};

namespace IDF3 {

// Streams every part into one text in the classic locale, so numbers inside messages never
// depend on the user's locale. Doubles come out in the default format (six significant digits).
template <typename... Parts>
std::string Compose(const Parts&... aParts) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    (void)(os << ... << aParts);
    return os.str();
}

// "* file:line:method(): " — the tag that opens an IDF_ERROR text and every warning.
std::string MessageTag(const char* aSourceFile, int aSourceLine, const char* aSourceMethod);

// "file:line:method" with an optional leading "* ": the common stem of the stored-error tags.
// Some stored texts follow it directly with a literal that begins "(): ".
std::string TagStem(const char* aSourceFile, int aSourceLine, const char* aSourceMethod,
                    bool aLeadingStar);

// "[* ]file:line:method():\n" — the tag of a last-error text kept by setters and validators.
std::string StoredErrorTag(const char* aSourceFile, int aSourceLine, const char* aSourceMethod,
                           bool aLeadingStar);

// Writes the warning tag followed by aText to std::cerr at once.
void WriteWarning(const char* aSourceFile, int aSourceLine, const char* aSourceMethod,
                  const std::string& aText);

// "* line: '<line>'\n" — echo of an offending line as the line reader returned it.
std::string LineEcho(const std::string& aLine);

// "* line: '<line>'" — the same echo without its line break, for the few messages that end on
// it or run straight on into the position.
std::string LineQuote(const std::string& aLine);

// "* file position: <n>" — byte offset of the start of the offending line (no newline). A few
// section readers name it shorter ("pos", "position"): aLabel.
std::string FilePosition(std::streampos aPosition, const char* aLabel = "file position");

}  // namespace IDF3

// Raise an IDF_ERROR from the calling statement: IDF_THROW("CLASS::method", parts...).
#define IDF_THROW(method, ...) \
    throw IDF_ERROR(__FILE__, method, __LINE__, IDF3::Compose(__VA_ARGS__))

// Write a warning (tag + composed text) to std::cerr: IDF_WARN("CLASS::method", parts...).
#define IDF_WARN(method, ...) \
    IDF3::WriteWarning(__FILE__, __LINE__, method, IDF3::Compose(__VA_ARGS__))

// Stored last-error tags from the calling statement.
#define IDF_STORED_TAG(method) IDF3::StoredErrorTag(__FILE__, __LINE__, method, false)
#define IDF_STORED_TAG_STAR(method) IDF3::StoredErrorTag(__FILE__, __LINE__, method, true)
#define IDF_TAG_STEM(method) IDF3::TagStem(__FILE__, __LINE__, method, false)
