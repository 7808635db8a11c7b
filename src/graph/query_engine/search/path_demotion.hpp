#pragma once
// The path rules of the final selection: vendored code, diary-like documents (change logs, notes, blog
// posts, dated and report-like files) and translations. Pure; any thread.

#include <string_view>

namespace zarn::graph::query_engine {

// A piece shorter than 16 bytes names an external-code folder ("vendor", "node_modules", ...), in any case.
bool is_external_code_path(std::string_view path);

// Change logs, notes, journals, blog and release posts, dated and report-like documents. `language_codes`
// false leaves out the two rules that look for a language code in the path.
bool is_diary_path(std::string_view path, bool language_codes = true);

// A piece of the path is a language code ("zh-cn", "fr", ...), or the file name holds "-<code>.".
bool is_translation_path(std::string_view path);

}  // namespace zarn::graph::query_engine
