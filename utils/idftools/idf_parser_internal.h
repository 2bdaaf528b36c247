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

// Raises the board header's PANEL_FILE error when the file's header says it is a panel;
// anything else, a broken header included, is left to the board file reader.
void RefusePanelFile(const std::string& aFileName);

}  // namespace PARSER
}  // namespace IDF3
