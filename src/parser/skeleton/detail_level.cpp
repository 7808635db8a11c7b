#include "parser/detail_level.hpp"

namespace zarn::parser::skeleton {

DetailLevel parse_detail_level(std::string_view word) {
  if (word == "detailed") return DetailLevel::Detailed;
  if (word == "minimal") return DetailLevel::Minimal;
  return DetailLevel::Standard;
}

}  // namespace zarn::parser::skeleton
