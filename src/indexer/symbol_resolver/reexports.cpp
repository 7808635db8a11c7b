// Barrels: a JavaScript or TypeScript module that re-exports what other modules define
// (`export { Button } from './button'`, `export * from './forms'`). A named import from a barrel reaches
// the symbol where it is defined.

#include "base/log.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/symbol_resolver.hpp"
#include "indexer/symbol_resolver/probe.hpp"
#include "parser/parse.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::symbol_resolver {
namespace {

// Barrels of barrels are common; chains longer than this are cycles or not worth following.
constexpr int kMaxBarrelHops = 6;
// A barrel is a short file; a larger one is read no further.
constexpr size_t kMaxBarrelBytes = 1u << 20;

bool is_script(std::string_view file) {
  for (std::string_view suffix : {".ts", ".tsx", ".js", ".jsx", ".mjs", ".cjs", ".mts", ".cts"}) {
    if (file.ends_with(suffix)) return true;
  }
  return false;
}

std::optional<std::string> follow(const SymbolResolver& resolver, const std::string& file,
                                  std::string_view name, int hops) {
  if (hops > kMaxBarrelHops || !is_script(file)) return std::nullopt;
  const fs::path root = resolver.root().lexically_normal();
  for (const parser::ImportRecord& record : resolver.reexports(file)) {
    const std::optional<fs::path> target = resolver.module_path(record.module, file);
    if (!target || resolver.is_folder(*target)) continue;
    const std::string from = parser::relative_path(*target, root);
    const auto reach = [&](std::string_view original) -> std::optional<std::string> {
      if (auto node = db::get_node_by_fqn(resolver.db(), from + "::" + std::string(original)))
        return node->id;
      return follow(resolver, from, original, hops + 1);
    };
    if (record.exported_as->empty()) {
      if (auto id = reach(name)) return id;
      continue;
    }
    for (size_t i = 0; i < record.names.size() && i < record.exported_as->size(); ++i) {
      if ((*record.exported_as)[i] == name) return reach(record.names[i]);
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<parser::ImportRecord> SymbolResolver::reexports(const std::string& relative_file) const {
  {
    const std::lock_guard lock(memo_->mutex);
    if (auto found = memo_->reexports.find(relative_file); found != memo_->reexports.end())
      return found->second;
  }
  std::vector<parser::ImportRecord> records;
  try {
    const fs::path path = root_ / relative_file;
    if (auto text = platform::read_regular_file(path, kMaxBarrelBytes)) {
      for (parser::ImportRecord& record : parser::parse_source(*text, path, root_).imports) {
        if (record.exported_as) records.push_back(std::move(record));
      }
    }
  } catch (const std::exception& e) {
    log::debug("zarn_core_lib::indexer::symbol_resolver", "Cannot read the re-exports of {}: {}",
               relative_file, e.what());
  }
  const std::lock_guard lock(memo_->mutex);
  return memo_->reexports.try_emplace(relative_file, std::move(records)).first->second;
}

std::optional<std::string> SymbolResolver::reexported_node_id(const std::string& relative_file,
                                                              std::string_view name) const {
  return follow(*this, relative_file, name, 0);
}

}  // namespace zarn::indexer::symbol_resolver
