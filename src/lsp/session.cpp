#include "lsp/session.hpp"

#include <algorithm>
#include <chrono>
#include <optional>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "lsp/uri.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::lsp {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::lsp::driver";
constexpr std::string_view kCalls = "CALLS";
// Requests sent before the first of them is awaited: enough to keep a server that works on several at once
// busy, few enough that one request budget covers them all.
constexpr size_t kRequestsInFlight = 16;
constexpr int64_t kFunctionKind = 12;  // in the protocol's numbering of symbol kinds

struct OpenedFile {
  std::string uri;
  std::string rel;  // below the root, "/" separators
};

// Below the root, or the whole path for a file outside it.
std::string relative_path(const fs::path& file, const fs::path& root) {
  return utils::starts_with_components(file, root) ? file.lexically_relative(root).generic_string()
                                                   : file.generic_string();
}

OpenedFile open_file(Session& session, const fs::path& file) {
  const std::string text = utils::read_utf8_file(file);
  OpenedFile opened{path_to_uri(file), relative_path(file, session.root)};
  did_open(session, opened.uri, document_language_id(session.spec, file), text);
  return opened;
}

std::vector<DocSymbol> document_symbols(Session& session, const std::string& uri) {
  std::vector<DocSymbol> symbols;
  collect_document_symbols(request_or_null(session.client, "textDocument/documentSymbol", text_document(uri)),
                           {}, symbols);
  return symbols;
}

void add_edge(Session& session, std::string source, std::string target, std::string_view resolution) {
  session.edges.push_back({.source_fqn = std::move(source),
                           .target_fqn = std::move(target),
                           .edge_type = std::string(kCalls),
                           .language = std::string(session.spec.language_id),
                           .resolution = std::string(resolution)});
}

// Go calls a type to convert a value to it (`Pos(x)`, `IntSlice(a)`), and gopls reports that as a call of
// the type; it is no call.
bool is_conversion(const LspServerSpec& spec, std::string_view node_type) {
  return spec.language_id == "go" && node_type != "function" && node_type != "method";
}

// The line of a call-hierarchy item's name: the start of its selection range, else of its range.
std::optional<int64_t> item_line(const Json& item) {
  for (std::string_view key : {"selectionRange", "range"}) {
    const auto range = item.find(key);
    if (range == item.end() || !range->is_object()) continue;
    if (const auto start = range->find("start"); start != range->end()) {
      if (const std::optional<int64_t> line = integer_member(*start, "line"); line && *line >= 0) return line;
    }
  }
  return std::nullopt;
}

// The lines of a callable, zero-based, first and last.
struct Lines {
  int64_t first = 0;
  int64_t last = 0;
};

// The lines a call-hierarchy item spans, as its range gives them.
Lines item_lines(const Json& item) {
  const auto range = item.find("range");
  if (range == item.end() || !range->is_object()) return {};
  const auto line_of = [&](std::string_view key) -> int64_t {
    const auto end = range->find(key);
    return end == range->end() ? 0 : integer_member(*end, "line").value_or(0);
  };
  return {line_of("start"), line_of("end")};
}

// The other end of a call: its name, and the lines it spans.
struct CallEnd {
  std::string fqn;
  Lines lines;
};

// The name of the other end of a call: `item["to"]` or `item["from"]`, which must be named. With the
// index's names, the index's node at the item's place, or none; without them, the name built from the
// server's, which holds no container.
std::optional<CallEnd> call_end(Session& session, const Json& call, std::string_view key) {
  if (!call.is_object()) return std::nullopt;
  const auto end = call.find(key);
  if (end == call.end() || !end->is_object() || end->empty()) return std::nullopt;
  const auto name = end->find("name");
  if (name == end->end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  const auto uri = end->find("uri");
  const std::string path = uri != end->end() && uri->is_string()
                               ? uri_to_relative_path(uri->get<std::string>(), session.root)
                               : "";
  const std::string& named = name->get_ref<const std::string&>();
  if (const std::optional<int64_t> line = item_line(*end); session.options.names && line) {
    // No node of that name there: a parameter or local of a function type called (`importer(path)`), or
    // a place outside the index. A name built from the server's would find a namesake (`Importer`).
    std::optional<IndexNames::Place> place = session.options.names->at(path, *line, named);
    if (!place || is_conversion(session.spec, place->type)) return std::nullopt;
    return CallEnd{std::move(place->fqn), {place->first_line, place->last_line}};
  }
  return CallEnd{make_fqn(path, {}, named), item_lines(*end)};
}

// The index's name of a callable to ask about. A Go field, variable or type has no calls of its own: the
// server holds no item for it.
std::optional<std::string> callable_name(Session& session, const std::string& rel, const DocSymbol& symbol) {
  if (!session.options.names || session.spec.language_id != "go") return own_name(session, rel, symbol);
  std::optional<IndexNames::Place> place = session.options.names->at(rel, symbol.line, symbol.name);
  if (!place || is_conversion(session.spec, place->type)) return std::nullopt;
  return std::move(place->fqn);
}

// Whether an outgoing call is made where the caller stands. Its `fromRanges` lie in the caller's own text;
// a server that takes the namesakes of several programs for one function (a C `main` of each) gives
// theirs too, at lines the caller does not hold. A call that says no place, or a caller whose symbol the
// server gave as one line (its name alone, perhaps), is taken at its word.
bool called_within(const Json& call, const Lines& caller) {
  const auto ranges = call.find("fromRanges");
  if (ranges == call.end() || !ranges->is_array() || ranges->empty() || caller.first >= caller.last)
    return true;
  return std::ranges::any_of(*ranges, [&](const Json& range) {
    if (!range.is_object()) return false;
    const auto start = range.find("start");
    if (start == range.end()) return false;
    const std::optional<int64_t> line = integer_member(*start, "line");
    return line && caller.first <= *line && *line <= caller.last;
  });
}

// A call's places lie in the caller's text: for an outgoing call, that of the callable asked about; for an
// incoming one, that of the caller the item names.
void add_calls(Session& session, const Json& calls, std::string_view key, const std::string& own,
               const Lines& own_lines) {
  if (!calls.is_array()) return;
  for (const Json& call : calls) {
    std::optional<CallEnd> other = call_end(session, call, key);
    if (!other || !called_within(call, key == "to" ? own_lines : other->lines)) continue;
    if (key == "to") {
      add_edge(session, own, std::move(other->fqn), "call_hierarchy");
    } else {
      add_edge(session, std::move(other->fqn), own, "call_hierarchy");
    }
  }
}

// The innermost callable whose range holds the line; the first of equal span wins.
const DocSymbol* encloser(const std::vector<DocSymbol>& symbols, int64_t line) {
  const DocSymbol* best = nullptr;
  for (const DocSymbol& symbol : symbols) {
    if (symbol.start_line > line || line > symbol.end_line) continue;
    if (!best || symbol.end_line - symbol.start_line < best->end_line - best->start_line) best = &symbol;
  }
  return best;
}

const std::vector<DocSymbol>& cached_symbols(Session& session, const std::string& uri) {
  auto it = session.symbols.find(uri);
  if (it == session.symbols.end()) it = session.symbols.emplace(uri, document_symbols(session, uri)).first;
  return it->second;
}

// The start line of a reference's range when it is a whole number of zero or more.
std::optional<int64_t> reference_line(const Json& location) {
  const auto range = location.find("range");
  if (range == location.end() || !range->is_object()) return std::nullopt;
  const auto start = range->find("start");
  if (start == range->end()) return std::nullopt;
  const std::optional<int64_t> line = integer_member(*start, "line");
  return line && *line >= 0 ? line : std::nullopt;
}

void credit_references(Session& session, const std::string& callee, const Json& found) {
  for (const Json& location : found) {
    if (!location.is_object()) continue;
    const auto uri = location.find("uri");
    const std::optional<int64_t> line = reference_line(location);
    if (uri == location.end() || !uri->is_string() || uri->get_ref<const std::string&>().empty() || !line) {
      continue;
    }
    const std::string ref_uri = uri->get<std::string>();
    const DocSymbol* caller_symbol = encloser(cached_symbols(session, ref_uri), *line);
    if (!caller_symbol) continue;
    const std::optional<std::string> caller =
        own_name(session, uri_to_relative_path(ref_uri, session.root), *caller_symbol);
    if (caller && *caller != callee) add_edge(session, *caller, callee, "references");
  }
}

// The server's answers to `request_all`, with the batch counted in the session's tally of its method.
std::vector<std::optional<Json>> timed_all(Session& session, std::string_view method,
                                           const std::vector<Json>& params) {
  if (params.empty()) return {};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::optional<Json>> answers = session.client.request_all(method, params);
  RequestTally& tally = session.tallies[std::string(method)];
  tally.requests += params.size();
  tally.answered +=
      static_cast<size_t>(std::ranges::count_if(answers, [](const auto& a) { return a.has_value(); }));
  tally.batches += 1;
  tally.waited += std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start);
  return answers;
}

// A callable to ask about: the index's name for it, and the place of its name.
struct Asked {
  std::string own;
  Json place;
  std::string name;  // the server's
  Lines lines;
};

// The call-hierarchy item of each callable: asked of the server, or built from its place where the server
// needs no more. With the index's names of each. A callable the server has no item for is left out.
void items_of(Session& session, std::vector<Asked>& batch, std::vector<Json>& items,
              std::vector<const Asked*>& owns) {
  if (finds_items_by_place(session.spec)) {
    for (Asked& asked : batch) {
      const Json range{{"start", asked.place["position"]}, {"end", asked.place["position"]}};
      items.push_back(Json{{"item",
                            {{"name", asked.name},
                             {"kind", kFunctionKind},
                             {"uri", asked.place["textDocument"]["uri"]},
                             {"range", range},
                             {"selectionRange", range}}}});
      owns.push_back(&asked);
    }
    return;
  }
  std::vector<Json> places;
  for (Asked& asked : batch) places.push_back(std::move(asked.place));
  const std::vector<std::optional<Json>> found =
      timed_all(session, "textDocument/prepareCallHierarchy", places);
  for (size_t i = 0; i < found.size(); ++i) {
    if (!found[i] || !found[i]->is_array() || found[i]->empty()) continue;
    session.items_answered = true;
    items.push_back(Json{{"item", found[i]->front()}});
    owns.push_back(&batch[i]);
  }
}

// Each callable's item, then its outgoing (and incoming) calls, the batch's requests of each kind in flight
// at once. Empties the batch.
void ask_batch(Session& session, std::vector<Asked>& batch) {
  std::vector<Json> items;
  std::vector<const Asked*> item_owns;
  items_of(session, batch, items, item_owns);
  const std::vector<std::optional<Json>> outgoing = timed_all(session, "callHierarchy/outgoingCalls", items);
  // A server without outgoing calls (it answers them with an error) is asked who calls each item instead;
  // one that has answered them only failed on that item (the Go server's for a function without a body),
  // whose callers' own outgoing calls name it. A null answer is none: pyright's for a cached property, whose
  // "callers" would be its reads.
  for (size_t i = 0; i < items.size(); ++i) session.outgoing_answered |= outgoing[i].has_value();
  std::vector<size_t> asked;
  for (size_t i = 0; i < items.size(); ++i) {
    if (outgoing[i]) add_calls(session, *outgoing[i], "to", item_owns[i]->own, item_owns[i]->lines);
    if (session.options.ask_incoming || (!outgoing[i] && !session.outgoing_answered)) asked.push_back(i);
  }
  std::vector<Json> asked_items;
  for (size_t i : asked) asked_items.push_back(items[i]);
  const std::vector<std::optional<Json>> incoming =
      timed_all(session, "callHierarchy/incomingCalls", asked_items);
  for (size_t k = 0; k < asked.size(); ++k) {
    if (incoming[k]) add_calls(session, *incoming[k], "from", item_owns[asked[k]]->own, {});
  }
  batch.clear();
}

}  // namespace

void did_open(Session& session, const std::string& uri, std::string_view language_id,
              const std::string& text) {
  if (answers_unopened(session.spec) || !session.opened.insert(uri).second) return;
  try {
    session.client.notify(
        "textDocument/didOpen",
        Json{{"textDocument", {{"uri", uri}, {"languageId", language_id}, {"version", 1}, {"text", text}}}});
  } catch (const Error&) {
    // A server that cannot take the document answers nothing about it either.
  }
}

Json request_or_null(LspClient& client, std::string_view method, const Json& params) {
  try {
    return client.request(method, params);
  } catch (const Error&) {
    return nullptr;
  }
}

Json text_document(const std::string& uri) {
  return Json{{"textDocument", {{"uri", uri}}}};
}

Json position(const DocSymbol& symbol) {
  return Json{{"line", symbol.line}, {"character", symbol.character}};
}

std::optional<std::string> own_name(Session& session, const std::string& rel, const DocSymbol& symbol) {
  if (!session.options.names) return make_fqn(rel, symbol.container, symbol.name);
  std::optional<IndexNames::Place> place = session.options.names->at(rel, symbol.line, symbol.name);
  if (!place) return std::nullopt;
  return std::move(place->fqn);
}

void extract_call_hierarchy(Session& session, const std::vector<fs::path>& files) {
  std::vector<Asked> pending;
  for (size_t begin = 0; begin < files.size(); begin += kRequestsInFlight) {
    std::vector<OpenedFile> opened;
    std::vector<Json> asks;
    for (size_t i = begin; i < std::min(files.size(), begin + kRequestsInFlight); ++i) {
      try {
        opened.push_back(open_file(session, files[i]));
        asks.push_back(text_document(opened.back().uri));
      } catch (const Error& e) {
        log::debug(kLogTarget, "lsp[{}]: {} failed: {}", session.spec.language, files[i].string(), e.what());
      }
    }
    const std::vector<std::optional<Json>> answers = timed_all(session, "textDocument/documentSymbol", asks);
    for (size_t k = 0; k < opened.size(); ++k) {
      std::vector<DocSymbol> symbols;
      if (answers[k]) collect_document_symbols(*answers[k], {}, symbols);
      for (const DocSymbol& symbol : symbols) {
        std::optional<std::string> own = callable_name(session, opened[k].rel, symbol);
        if (!own) continue;
        pending.push_back({std::move(*own),
                           text_document(opened[k].uri),
                           symbol.name,
                           {symbol.start_line, symbol.end_line}});
        pending.back().place["position"] = position(symbol);
        if (pending.size() == kRequestsInFlight) ask_batch(session, pending);
      }
    }
  }
  if (!pending.empty()) ask_batch(session, pending);
}

void synthesize_file_edges(Session& session, const fs::path& file) {
  const OpenedFile opened = open_file(session, file);
  std::vector<DocSymbol> symbols = document_symbols(session, opened.uri);
  const std::string_view language = session.spec.language;
  log::debug(kLogTarget, "lsp[{}] synth: {} callable(s) in {}", language, symbols.size(), opened.rel);
  session.symbols[opened.uri] = symbols;
  for (const DocSymbol& symbol : symbols) {
    const std::optional<std::string> callee = own_name(session, opened.rel, symbol);
    if (!callee) continue;
    Json params = text_document(opened.uri);
    params["position"] = position(symbol);
    params["context"] = {{"includeDeclaration", false}};
    const Json found = request_or_null(session.client, "textDocument/references", params);
    if (!found.is_array()) {
      log::debug(kLogTarget, "lsp[{}] synth: {} → references null", language, symbol.name);
      continue;
    }
    log::debug(kLogTarget, "lsp[{}] synth: {} → {} reference(s)", language, symbol.name, found.size());
    credit_references(session, *callee, found);
  }
}

}  // namespace zarn::lsp
