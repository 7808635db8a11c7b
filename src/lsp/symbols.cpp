#include "lsp/symbols.hpp"

#include <algorithm>
#include <array>

#include "base/json.hpp"

namespace zarn::lsp {
namespace {

// Method, Field, Constructor, Function and Variable in the protocol's numbering of symbol kinds.
constexpr std::array<int64_t, 5> kCallableKinds{6, 8, 9, 12, 13};
constexpr int64_t kLastKnownKind = 13;

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json* object_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  return value && value->is_object() ? value : nullptr;
}

std::optional<int64_t> integer(const Json* value) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned() && value->get<uint64_t>() > INT64_MAX) return std::nullopt;
  return value->get<int64_t>();
}

int64_t kind_of(const Json& element) {
  const std::optional<int64_t> kind = integer(member(element, "kind"));
  return kind && *kind >= 1 && *kind <= kLastKnownKind ? *kind : 0;
}

// The selection start of the hierarchical form, else the range start of the flat form's location.
const Json* selection_start(const Json& element) {
  if (const Json* selection = object_member(element, "selectionRange")) {
    if (const Json* start = member(*selection, "start")) return start;
  }
  if (const Json* location = object_member(element, "location")) {
    if (const Json* range = object_member(*location, "range")) return member(*range, "start");
  }
  return nullptr;
}

const Json* whole_range(const Json& element) {
  if (const Json* range = member(element, "range")) return range;
  if (const Json* location = object_member(element, "location")) return member(*location, "range");
  return nullptr;
}

std::optional<int64_t> line_of(const Json* range, std::string_view end) {
  if (!range) return std::nullopt;
  const Json* point = object_member(*range, end);
  return point ? integer(member(*point, "line")) : std::nullopt;
}

}  // namespace

std::optional<int64_t> integer_member(const Json& object, std::string_view key) {
  return integer(member(object, key));
}

void collect_document_symbols(const Json& answer, const std::vector<std::string>& container,
                              std::vector<DocSymbol>& out) {
  if (!answer.is_array()) return;
  for (const Json& element : answer) {
    if (!element.is_object()) continue;
    const Json* name_value = member(element, "name");
    const std::string name = name_value && name_value->is_string() ? name_value->get<std::string>() : "";
    const int64_t kind = kind_of(element);
    const Json* start = selection_start(element);
    if (start && !name.empty() && std::ranges::find(kCallableKinds, kind) != kCallableKinds.end()) {
      DocSymbol symbol{.name = name, .container = container};
      symbol.line = integer(member(*start, "line")).value_or(0);
      symbol.character = integer(member(*start, "character")).value_or(0);
      const Json* range = whole_range(element);
      symbol.start_line = line_of(range, "start").value_or(symbol.line);
      symbol.end_line = line_of(range, "end").value_or(symbol.start_line);
      out.push_back(std::move(symbol));
    }
    if (const Json* children = member(element, "children")) {
      std::vector<std::string> inner = container;
      if (!name.empty()) inner.push_back(name);
      collect_document_symbols(*children, inner, out);
    }
  }
}

}  // namespace zarn::lsp
