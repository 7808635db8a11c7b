#pragma once
// Fenced code in the pipeline's Markdown. Shown code may hold any line at all, "## " and "### " included,
// so the section helpers seek headings only on lines outside fences, reading fences as the prose
// compressor does; and a stage that cuts code out of a fence closes the fence it leaves open. Pure: any
// thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "prose_compress/detect.hpp"

namespace zarn::mcp::pipeline {

// The lines of one text that lie outside its fenced code blocks. Holds a view: the text must outlive it.
class OutsideCode {
public:
  explicit OutsideCode(std::string_view text);

  // Where the first line at or after `from` that begins with `prefix` starts, when that line is outside
  // fenced code; npos when there is none.
  size_t find_line(std::string_view prefix, size_t from = 0) const;

private:
  bool in_code(size_t pos) const;

  std::string_view text_;
  std::vector<prose_compress::detect::Segment> code_;  // the code blocks, in text order
};

// Appends a closing fence when the text ends inside a fence that nothing closes, so that whatever
// follows is read as Markdown again. A text that ends inside no fence is left alone.
void close_open_fence(std::string& text);

// The fence to put around a piece of code: backticks, one more than the longest run of them in the code
// and at least three, so that no line of the code can close it.
std::string code_fence(std::string_view code);

}  // namespace zarn::mcp::pipeline
