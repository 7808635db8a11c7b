// The parser and everything the indexer derives from its nodes: skeletons at every level, type outlines and
// the code IR with its JSON form read back. The input is a file name, a line feed and the file's bytes; the
// name decides the language as it does for a file in a repository.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/error.hpp"
#include "ir/codec/encode.hpp"
#include "ir/codec/json.hpp"
#include "ir/codec/render.hpp"
#include "parser/language.hpp"
#include "parser/parse.hpp"
#include "parser/skeleton.hpp"

using namespace zarn;

namespace {

void derive(const db::Node& node, parser::Language language) {
  using parser::skeleton::DetailLevel;
  for (DetailLevel level : {DetailLevel::Minimal, DetailLevel::Standard, DetailLevel::Detailed}) {
    (void)parser::skeleton::render_skeleton(node, level);
  }
  if (!node.raw_body) return;
  (void)parser::skeleton::outline_type_body(*node.raw_body);
  try {
    const ir::ZarnIR ir = ir::codec::encode(*node.raw_body, language, node.file_path, node.name);
    const std::string text = ir::codec::to_json(ir);
    // What the writer writes, the reader takes back to the byte.
    if (ir::codec::to_json(ir::codec::from_json(text)) != text) std::abort();
    (void)ir::codec::decode_to_text(ir);
  } catch (const Error&) {
    // a grammar that gives no tree is reported, not a fault
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end_of_name = input.find('\n');
  if (end_of_name == std::string_view::npos) return 0;
  const std::string_view path = input.substr(0, end_of_name);
  const std::optional<parser::Language> language = parser::detect_language(path);
  if (!language) return -1;
  try {
    const parser::ParseResult result = parser::parse_source(input.substr(end_of_name + 1), path, "/repo");
    for (const db::Node& node : result.nodes) derive(node, *language);
  } catch (const Error&) {
    // "Failed to parse file" and its kin are answers, not faults
  }
  return 0;
}
