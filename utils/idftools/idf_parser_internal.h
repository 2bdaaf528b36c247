#pragma once

// Helpers shared by the board model's reader files; not part of the public interface.

#include <ios>
#include <iosfwd>
#include <string>

#include "idf_helpers.h"

namespace IDF3 {
namespace PARSER {

// Steps over a UTF-8 byte-order mark at the stream's current position (the start of a file);
// anything else is left unread.
void SkipByteOrderMark(std::istream& aFile);

}  // namespace PARSER
}  // namespace IDF3
