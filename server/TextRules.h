#pragma once

#include <string>
#include <string_view>

namespace vat {

// Checks and conversions of the texts that reach the store.
namespace text {

bool IsValidUtf8(std::string_view s);
// Removes characters with codes 0 to 32 at both ends.
std::string_view Trim(std::string_view s);
bool HasControlCharacters(std::string_view s);
// Bytes the text takes in GBK, or -1 when a character has no GBK form (or the text is not UTF-8).
long GbkLength(std::string_view utf8);
// A value quoted into an error text: invalid bytes shown as '?', long values shortened.
std::string Quote(std::string_view value);
// "6.5000" -> "6.5", "100.0" -> "100", "0.0" -> "0"; a view into `s` (or a literal).
std::string_view TrimDecimal(std::string_view s);

}  // namespace text
}  // namespace vat
