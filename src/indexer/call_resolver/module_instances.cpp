// Module-level instances of Python classes, read from the text of the module that assigns them.

#include "base/text.hpp"
#include "indexer/call_resolver/import_bindings.hpp"
#include "indexer/call_resolver/receiver_call.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {

std::unordered_map<std::string, std::string> module_instance_types(std::string_view text) {
  std::unordered_map<std::string, std::string> types;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // A top-level statement starts at the line's first column; a dotted target is an attribute.
    const std::string_view name = leading_identifier(line);
    if (name.empty() || name.find('.') != std::string_view::npos) continue;
    const std::string_view rest = text::trim(line.substr(name.size()));
    if (!rest.starts_with('=') || rest.starts_with("==")) continue;
    // The last assignment at the top level is the one that holds once the module has run.
    if (auto type = infer_receiver_type(name, line, "", "python")) {
      types.insert_or_assign(std::string(name), std::move(*type));
    } else {
      types.erase(std::string(name));
    }
  }
  return types;
}

}  // namespace zarn::indexer::call_resolver
