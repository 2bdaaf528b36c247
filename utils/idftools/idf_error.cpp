// The exception of the library and the texts every message is made of: the source tag, the
// line echo and the file position.

#include "idf_error.h"

#include <iostream>

namespace {

// Builds the text fragments that IDF messages share and the exception that carries them.
// SourcePart() is the common root: MessageTag() and TagStem() extend it, and StoredErrorTag()
// extends TagStem(). The exception and WriteWarning() both put MessageTag() in front of their
// text. A null file or method name is replaced by a bracketed BUG marker.
std::string SourcePart(const char* aSourceFile, int aSourceLine) {
    std::string text = aSourceFile ? aSourceFile : "[BUG: No Source File]";
    text += ':';
    text += std::to_string(aSourceLine);
    text += ':';
    return text;
}

}  // namespace

IDF_ERROR::IDF_ERROR(const char* aSourceFile, const char* aSourceMethod, int aSourceLine,
                     const std::string& aMessage)
    : message(IDF3::MessageTag(aSourceFile, aSourceLine, aSourceMethod) + aMessage) {}

IDF_ERROR::~IDF_ERROR() noexcept = default;

// The pointer refers to the stored message, so it is valid only as long as this exception object
// lives.
const char* IDF_ERROR::what() const noexcept {
    return message.c_str();
}

namespace IDF3 {

std::string MessageTag(const char* aSourceFile, int aSourceLine, const char* aSourceMethod) {
    std::string tag = "* ";
    tag += SourcePart(aSourceFile, aSourceLine);

    if (aSourceMethod) {
        tag += aSourceMethod;
        tag += "(): ";
    } else {
        // Without a method name the tag ends its line, and the message starts on a fresh starred
        // one.
        tag += "[BUG: No Source Method]:\n* ";
    }

    return tag;
}

std::string TagStem(const char* aSourceFile, int aSourceLine, const char* aSourceMethod,
                    bool aLeadingStar) {
    std::string tag = aLeadingStar ? "* " : "";
    tag += SourcePart(aSourceFile, aSourceLine);
    tag += aSourceMethod ? aSourceMethod : "[BUG: No Source Method]";
    return tag;
}

std::string StoredErrorTag(const char* aSourceFile, int aSourceLine, const char* aSourceMethod,
                           bool aLeadingStar) {
    return TagStem(aSourceFile, aSourceLine, aSourceMethod, aLeadingStar) + "():\n";
}

void WriteWarning(const char* aSourceFile, int aSourceLine, const char* aSourceMethod,
                  const std::string& aText) {
    std::cerr << MessageTag(aSourceFile, aSourceLine, aSourceMethod) << aText;
}

std::string LineEcho(const std::string& aLine) {
    return LineQuote(aLine) + "\n";
}

std::string LineQuote(const std::string& aLine) {
    return "* line: '" + aLine + "'";
}

std::string FilePosition(std::streampos aPosition, const char* aLabel) {
    // The cast makes the position print as a plain integer; the -1 that NextIDFLine() reports for
    // a stream that is not good shows as -1.
    return Compose("* ", aLabel, ": ", static_cast<long long>(aPosition));
}

}  // namespace IDF3
