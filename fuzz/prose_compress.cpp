// The rule-based compressor at every level, and the check of its output against the original: the output
// keeps the input's line count, as the rules promise.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "prose_compress/detect.hpp"
#include "prose_compress/rules.hpp"
#include "prose_compress/validate.hpp"

using namespace zarn::prose_compress;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)detect::split_segments(text);
  for (ProseLevel level : {ProseLevel::Lite, ProseLevel::Full, ProseLevel::Ultra}) {
    for (bool protect : {true, false}) {
      CompressOptions options;
      options.level = level;
      options.protect_keyword_lines = protect;
      options.preserve = {"zarn"};
      const std::string compressed = rules::compress(text, options);
      if (std::ranges::count(compressed, '\n') != std::ranges::count(text, '\n')) std::abort();
      (void)validate::validate(text, compressed, options.preserve);
    }
  }
  return 0;
}
