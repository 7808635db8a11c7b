#include "lsp/session.hpp"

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

// The name of the other end of a call: `item["to"]` or `item["from"]`, which must be named.
std::optional<std::string> call_end(const Session& session, const Json& call, std::string_view key) {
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
  return make_fqn(path, {}, name->get<std::string>());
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
    std::string caller =
        make_fqn(uri_to_relative_path(ref_uri, session.root), caller_symbol->container, caller_symbol->name);
    if (caller != callee) add_edge(session, std::move(caller), callee, "references");
  }
}

}  // namespace

void did_open(Session& session, const std::string& uri, std::string_view language_id,
              const std::string& text) {
  if (!session.opened.insert(uri).second) return;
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

void extract_file_call_hierarchy(Session& session, const fs::path& file) {
  const OpenedFile opened = open_file(session, file);
  for (const DocSymbol& symbol : document_symbols(session, opened.uri)) {
    const std::string own = make_fqn(opened.rel, symbol.container, symbol.name);
    Json at = text_document(opened.uri);
    at["position"] = position(symbol);
    const Json items = request_or_null(session.client, "textDocument/prepareCallHierarchy", at);
    if (!items.is_array() || items.empty()) continue;
    const Json item{{"item", items.front()}};
    const Json outgoing = request_or_null(session.client, "callHierarchy/outgoingCalls", item);
    if (outgoing.is_array()) {
      for (const Json& call : outgoing) {
        if (std::optional<std::string> target = call_end(session, call, "to")) {
          add_edge(session, own, std::move(*target), "call_hierarchy");
        }
      }
    }
    const Json incoming = request_or_null(session.client, "callHierarchy/incomingCalls", item);
    if (incoming.is_array()) {
      for (const Json& call : incoming) {
        if (std::optional<std::string> source = call_end(session, call, "from")) {
          add_edge(session, std::move(*source), own, "call_hierarchy");
        }
      }
    }
  }
}

void synthesize_file_edges(Session& session, const fs::path& file) {
  const OpenedFile opened = open_file(session, file);
  std::vector<DocSymbol> symbols = document_symbols(session, opened.uri);
  const std::string_view language = session.spec.language;
  log::debug(kLogTarget, "lsp[{}] synth: {} callable(s) in {}", language, symbols.size(), opened.rel);
  session.symbols[opened.uri] = symbols;
  for (const DocSymbol& symbol : symbols) {
    const std::string callee = make_fqn(opened.rel, symbol.container, symbol.name);
    Json params = text_document(opened.uri);
    params["position"] = position(symbol);
    params["context"] = {{"includeDeclaration", false}};
    const Json found = request_or_null(session.client, "textDocument/references", params);
    if (!found.is_array()) {
      log::debug(kLogTarget, "lsp[{}] synth: {} → references null", language, symbol.name);
      continue;
    }
    log::debug(kLogTarget, "lsp[{}] synth: {} → {} reference(s)", language, symbol.name, found.size());
    credit_references(session, callee, found);
  }
}

}  // namespace zarn::lsp
