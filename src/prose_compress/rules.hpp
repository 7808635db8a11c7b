#pragma once
// The rule-based prose compressor: shortens documentation, comments and task texts without a model, so that
// more of an agent's budget is left for code. Everything that must stay exact passes byte for byte: fenced
// code, headings, blank lines, reference-marker lines, inline code, indentation and list markers, and every
// word that looks like an identifier, URL, path, number or version or holds a preserved text.
// A pure function: any thread may call it at any time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::prose_compress {

enum class ProseLevel : uint8_t {
  None = 0,   // unchanged
  Lite = 1,   // stock phrases shortened, blanks collapsed, filler words dropped
  Full = 2,   // and stop words dropped, negations kept
  Ultra = 3,  // and connectives dropped, long words abbreviated
};

struct CompressOptions {
  // A word that contains any of these is written unchanged.
  std::vector<std::string> preserve;
  // Lines that open with one of the protected line words ("note", "back", ...) are copied unchanged.
  bool protect_keyword_lines = true;
  ProseLevel level = ProseLevel::Lite;
};

namespace rules {

// A level from a request, an option or a setting: "0".."3", "off"/"none", "lite"/"light",
// "full"/"default", "ultra"/"max", trimmed and without regard to ASCII case; anything else is Lite.
ProseLevel parse_level(std::string_view name);

// Never fails and never adds or removes a line break: the output has as many lines as the input.
std::string compress(std::string_view text, const CompressOptions& options);

}  // namespace rules
}  // namespace zarn::prose_compress
