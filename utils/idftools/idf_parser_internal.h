#pragma once

// Helpers shared by the board model's reader files; not part of the public interface.

#include <ios>
#include <iosfwd>
#include <string>

#include "idf_helpers.h"

namespace IDF3 {
namespace PARSER {

// Reads lines until one is usable (data or a comment). False when the stream stopped being
// good before one was found; a last line without a final line feed still counts.
bool ReadRecord(std::istream& aFile, std::string& aLine, bool& isComment, std::streampos& aPos);

// Steps over a UTF-8 byte-order mark at the stream's current position (the start of a file);
// anything else is left unread.
void SkipByteOrderMark(std::istream& aFile);

// The IDF version field of a header, compared byte for byte. False for anything else.
bool ParseHeaderVersion(const std::string& aField, IDF3::FILE_VERSION& aVersion);

}  // namespace PARSER
}  // namespace IDF3
