// The secret detector over any text: every finding lies inside the text, and masking never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shield/detect.hpp"
#include "shield/mask.hpp"

using namespace zarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool skip_entropy : {false, true}) {
    for (const shield::RawFinding& finding : shield::detect_secrets(text, skip_entropy)) {
      if (finding.end() > text.size()) std::abort();
    }
  }
  (void)shield::mask_secrets(text);
  return 0;
}
