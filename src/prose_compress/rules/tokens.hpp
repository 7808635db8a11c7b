#pragma once
// The word shapes the compressor never touches: identifiers, URLs, paths, numbers and versions. Each test
// takes a word stripped of surrounding punctuation, as written, and runs in time linear in its length.
// Any thread may call them.

#include <string_view>

namespace zarn::prose_compress::rules {

// a::b, snake_case, CamelCase, ABBR, a.b (ASCII letters, digits and "_" only).
bool is_symbol_token(std::string_view word);
// Starts with a web scheme or "www.", or is a name under .com, .io, .dev, .org or .net.
bool is_url_token(std::string_view word);
// Starts with "./", "../" or "/", or holds a "/" before a word character or "-".
bool is_path_token(std::string_view word);
// -12, 3.14, 40%, v2...
bool is_number_token(std::string_view word);

}  // namespace zarn::prose_compress::rules
