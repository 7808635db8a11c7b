#pragma once
// Tells prose from code and configuration: the fenced-code segmentation that the compressor and the
// validator share, and the file classifier that keeps source and data files away from the compressor.
// Pure functions (the classifier only reads); any thread may call them.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zarn::prose_compress::detect {

enum class SegmentKind : uint8_t { Prose = 0, CodeBlock = 1 };

// Byte offsets [start, end), never empty.
struct Segment {
  uint64_t start = 0;
  uint64_t end = 0;
  SegmentKind kind = SegmentKind::Prose;

  bool operator==(const Segment&) const = default;
};

// A fence line: up to three white-space characters, then three or more backticks or tildes.
struct Fence {
  char mark = 0;  // '`' or '~'; 0 when the line holds no fence
  size_t length = 0;
  bool can_close = false;  // nothing but white space after the fence
};
// The fence of one line, given without its line feed.
Fence read_fence(std::string_view line);

// In text order, without overlap, covering the whole text; an empty text has none. A code block runs from
// an opening fence line (up to three blanks, then three or more backticks or tildes) to the first later
// line with a fence of the same character, at least as long and with nothing after it, newline included.
// An opening line that no line closes is prose. Linear in the text's length.
std::vector<Segment> split_segments(std::string_view text);

// As `split_segments`, and also every other block that Markdown or reStructuredText keeps literal, as a
// `CodeBlock`: an indented block after a blank line, the indented body after a paragraph that ends in "::",
// a code directive (".. code-block::", ".. math::", ...) with its body, an interactive session (">>>") and
// a table. Prose is what the compressor may rewrite; everything else passes byte for byte.
std::vector<Segment> split_literal_segments(std::string_view text);

enum class ContentKind : uint8_t { NaturalLanguage = 0, Code = 1, Config = 2, Unknown = 3 };

// The names users see, indexed by the kind.
inline constexpr std::string_view kContentKindNames[] = {"NaturalLanguage", "Code", "Config", "Unknown"};

// Decided by the extension when it is a known one, otherwise from the file's first lines. Never writes and
// never fails: an unreadable, empty or non-UTF-8 file is Unknown.
ContentKind is_prose_file(const std::filesystem::path& path);

}  // namespace zarn::prose_compress::detect
