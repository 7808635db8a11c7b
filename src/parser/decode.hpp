#pragma once
// Source bytes to UTF-8 text, as every parse route reads them: UTF-8 as it stands, else by byte-order mark
// (UTF-8, UTF-16LE, UTF-16BE), else windows-1252. Malformed input becomes U+FFFD; decoding never fails.
// Pure: any thread.

#include <string>
#include <string_view>

namespace zarn::parser {

// Valid UTF-8 comes back whole, a leading byte-order mark included.
std::string decode_source(std::string_view bytes);

std::string decode_utf16(std::string_view bytes, bool big_endian);
// Every byte maps to one character; the five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D)
// map to the code points of the same number.
std::string decode_windows_1252(std::string_view bytes);

// The text without its leading byte-order mark, for routes that read the first line or parse JSON.
std::string_view strip_bom(std::string_view text);

}  // namespace zarn::parser
