#include "server_calls.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "base/error.hpp"
#include "base/json.hpp"
#include "call_expressions.hpp"
#include "lsp/driver.hpp"
#include "lsp/session.hpp"
#include "lsp/symbols.hpp"
#include "lsp/uri.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::bench::callgraph {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kHeaderLines = 4;  // how far below its first line a function's name may stand
constexpr auto kProbePause = std::chrono::seconds(1);

struct OpenFile {
  std::string uri;
  std::string text;
  std::vector<std::string_view> lines;
};

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Where the function's name stands in its first lines: the first whole-word occurrence followed by "(",
// "<" or "[" (type parameters), else the first at all.

std::optional<TextPosition> name_position(const OpenFile& file, const IndexNode& node) {
  std::optional<TextPosition> first;
  const int64_t last = std::min(node.end_line, node.start_line + kHeaderLines);
  for (int64_t l = node.start_line - 1; l < last && l < static_cast<int64_t>(file.lines.size()); ++l) {
    const std::string_view line = file.lines[static_cast<size_t>(l)];
    for (size_t at = line.find(node.name); at != std::string_view::npos; at = line.find(node.name, at + 1)) {
      const size_t end = at + node.name.size();
      if ((at > 0 && is_word_byte(line[at - 1])) || (end < line.size() && is_word_byte(line[end]))) continue;
      size_t after = end;
      while (after < line.size() && line[after] == ' ') ++after;
      const TextPosition here{l, static_cast<int64_t>(at)};
      if (after < line.size() && (line[after] == '(' || line[after] == '<' || line[after] == '['))
        return here;
      if (!first) first = here;
    }
  }
  return first;
}

// A call-hierarchy item's name less its container and parameters: "(*Scanner).next" and "next()" are "next".
std::string_view short_name(std::string_view name) {
  if (name.starts_with('(')) name.remove_prefix(std::min(name.size(), name.find(')') + 1));
  name = name.substr(0, name.find('('));
  const size_t dot = name.find_last_of(".:");
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

std::string_view word_at(std::string_view line, int64_t character) {
  size_t end = static_cast<size_t>(character);
  while (end < line.size() && is_word_byte(line[end])) ++end;
  return line.substr(static_cast<size_t>(character), end - static_cast<size_t>(character));
}

class Asker {
public:
  Asker(const AskOptions& options, const IndexNodes& nodes, lsp::Session& session)
      : options_(options), nodes_(nodes), session_(session) {
    roots_.push_back(fs::weakly_canonical(options.root));
    for (const fs::path& alias : options.aliases) roots_.push_back(fs::weakly_canonical(alias));
  }

  OpenFile& open(const std::string& rel) {
    auto found = files_.find(rel);
    if (found != files_.end()) return found->second;
    const fs::path path = options_.root / rel;
    OpenFile file{lsp::path_to_uri(path), utils::read_utf8_file(path), {}};
    file.lines = split_lines(file.text);
    lsp::did_open(session_, file.uri, lsp::document_language_id(session_.spec, path), file.text);
    return files_.emplace(rel, std::move(file)).first->second;
  }

  FunctionCalls ask(const IndexNode& node) {
    FunctionCalls out{.fqn = node.fqn};
    const OpenFile& file = open(node.file);
    const std::optional<TextPosition> name = name_position(file, node);
    if (!name) return out;
    asking_ = {&node, *name};
    if (outgoing_calls(file, *name, out)) {
      nested_calls(file, node, *name, out);
    } else {
      definitions(file, node, *name, out);
    }
    std::ranges::sort(out.calls);
    out.calls.erase(std::ranges::unique(out.calls).begin(), out.calls.end());
    std::ranges::sort(out.unmapped);
    out.unmapped.erase(std::ranges::unique(out.unmapped).begin(), out.unmapped.end());
    return out;
  }

private:
  static Json at(const std::string& uri, TextPosition p) {
    Json params = lsp::text_document(uri);
    params["position"] = {{"line", p.line}, {"character", p.character}};
    return params;
  }

  bool outgoing_calls(const OpenFile& file, TextPosition name, FunctionCalls& out) {
    const Json items =
        lsp::request_or_null(session_.client, "textDocument/prepareCallHierarchy", at(file.uri, name));
    if (!items.is_array() || items.empty()) return false;
    // pyright answers for an overload's declaration (`@typing.overload def f(...): ...`) with the
    // implementation, whose calls are not the declaration's.
    const std::optional<int64_t> item_line =
        lsp::integer_member(items.front().value("selectionRange", Json()).value("start", Json()), "line");
    if (options_.language == "python" && item_line && *item_line != name.line) return false;
    const Json calls =
        lsp::request_or_null(session_.client, "callHierarchy/outgoingCalls", Json{{"item", items.front()}});
    if (!calls.is_array()) return false;
    out.method = "outgoingCalls";
    out.answered = true;
    for (const Json& call : calls) {
      if (!call.is_object() || !call.contains("to")) continue;
      const Json& to = call["to"];
      add(to, "selectionRange", short_name(to.value("name", std::string())), out);
    }
    return true;
  }

  // Every symbol of a hierarchical documentSymbol answer, of whatever kind: a closure held by a constant
  // is one the index's callables leave out.
  static void nested_symbols(const Json& answer, std::vector<lsp::DocSymbol>& out) {
    if (!answer.is_array()) return;
    for (const Json& element : answer) {
      if (!element.is_object()) continue;
      const auto at = [](const Json& object, const char* key) {
        return object.is_object() && object.contains(key) ? object[key] : Json();
      };
      const Json selection = at(at(element, "selectionRange"), "start");
      const Json range = at(element, "range");
      const auto line = lsp::integer_member(selection, "line");
      const auto character = lsp::integer_member(selection, "character");
      const auto start = lsp::integer_member(at(range, "start"), "line");
      const auto end = lsp::integer_member(at(range, "end"), "line");
      if (line && character && start && end) {
        out.push_back({.name = element.value("name", std::string()),
                       .line = *line,
                       .character = *character,
                       .start_line = *start,
                       .end_line = *end});
      }
      if (element.contains("children")) nested_symbols(element["children"], out);
    }
  }

  // The server gives a call inside a nested function, class or closure to that, where the index has a
  // node only for the function around it: there, the narrowest node that holds the call is its caller.
  void nested_calls(const OpenFile& file, const IndexNode& node, TextPosition name, FunctionCalls& out) {
    auto [symbols, fresh] = symbols_.try_emplace(file.uri);
    if (fresh) {
      nested_symbols(
          lsp::request_or_null(session_.client, "textDocument/documentSymbol", lsp::text_document(file.uri)),
          symbols->second);
    }
    const std::vector<lsp::DocSymbol>& listed = symbols->second;
    for (const lsp::DocSymbol& symbol : listed) {
      if (symbol.line == name.line || symbol.line + 1 <= node.start_line || symbol.line + 1 > node.end_line)
        continue;
      if (nodes_.innermost(node.file, symbol.line + 1) != &node) continue;
      outgoing_calls(file, {symbol.line, symbol.character}, out);
      // An overloaded function's symbol stands at its first signature, which has no body: its name on
      // the lines below is asked too.
      const int64_t last = std::min({symbol.end_line, symbol.line + kHeaderLines, node.end_line - 1,
                                     static_cast<int64_t>(file.lines.size()) - 1});
      for (int64_t l = symbol.line; l <= last; ++l) {
        const std::string_view line = file.lines[static_cast<size_t>(l)];
        for (size_t at = line.find(symbol.name); at != std::string_view::npos;
             at = line.find(symbol.name, at + 1)) {
          const size_t end = at + symbol.name.size();
          if ((at > 0 && is_word_byte(line[at - 1])) || (end < line.size() && is_word_byte(line[end])))
            continue;
          outgoing_calls(file, {l, static_cast<int64_t>(at)}, out);
        }
      }
    }
  }

  void definitions(const OpenFile& file, const IndexNode& node, TextPosition name, FunctionCalls& out) {
    out.method = "definition";
    const TextPosition body{name.line, name.character + static_cast<int64_t>(node.name.size())};
    for (TextPosition call :
         call_expressions(file.lines, body, node.end_line - 1, options_.language == "python")) {
      Json found = lsp::request_or_null(session_.client, "textDocument/definition", at(file.uri, call));
      if (found.is_object()) found = Json::array({found});
      if (!found.is_array() || found.empty()) continue;
      out.answered = true;
      const Json& target = found.front();
      const std::string_view called = word_at(file.lines[static_cast<size_t>(call.line)], call.character);
      if (target.contains("targetUri")) {
        add(Json{{"uri", target["targetUri"]}, {"range", target["targetSelectionRange"]}}, "range", called,
            out);
      } else {
        add(target, "range", called, out);
      }
    }
  }

  // The repository's path of a URI that one of the roots holds.
  std::optional<std::string> repository_path(const Json& uri) const {
    if (!uri.is_string()) return std::nullopt;
    const fs::path path = fs::weakly_canonical("/" + lsp::uri_to_relative_path(uri.get<std::string>(), "/"));
    for (const fs::path& root : roots_) {
      if (utils::starts_with_components(path, root)) return path.lexically_relative(root).generic_string();
    }
    return std::nullopt;
  }

  void add(const Json& item, std::string_view range_key, std::string_view name, FunctionCalls& out) {
    if (!item.is_object() || !item.contains(range_key)) return;
    const std::optional<std::string> rel = repository_path(item.value("uri", Json()));
    if (!rel) return;
    const std::optional<int64_t> line0 = lsp::integer_member(item[range_key].value("start", Json()), "line");
    if (!line0) return;
    const IndexNode* target = nodes_.innermost(*rel, *line0 + 1);
    // A method of a Go or TypeScript interface has no node of its own; its namesake in the file is some
    // implementation of it, not what the call names.
    if (target && target->type == "interface" &&
        (options_.language == "go" || options_.language == "typescript")) {
      out.unmapped.push_back(fmt::format("{}:{}", *rel, *line0 + 1));
      return;
    }
    // An overload signature of a method is no node: the class around it is no call of the method.
    if (!target || !is_call_target(target->type, options_.language) ||
        (target->type == "class" && target->name != name))
      target = nodes_.named_callable(*rel, name, *line0 + 1, options_.language);
    // A call of a local function value names the local's declaration, which lies in the asker itself: no
    // call of the asker. Nor is a Go builtin, whose entry the server finds in the file that documents them.
    const bool local = target && target->fqn == out.fqn && target->name != name;
    const bool builtin = options_.language == "go" && *rel == "builtin/builtin.go";
    if (!target || !is_call_target(target->type, options_.language) || local || builtin) {
      out.unmapped.push_back(fmt::format("{}:{}", *rel, *line0 + 1));
      return;
    }
    // A call of something nested in the function itself maps to the function: no edge can say it, and
    // neither can one of a parameter (a function value) on its first line. A call of the function's own
    // name is its recursion.
    const std::optional<int64_t> character0 =
        lsp::integer_member(item[range_key].value("start", Json()), "character");
    if (asking_.node == target && (*line0 > asking_.name.line || (*line0 == asking_.name.line && character0 &&
                                                                  *character0 != asking_.name.character)))
      return;
    ServerCall call{{target->fqn}};
    if (target->name == "__init__" || target->name == "constructor") {
      if (const IndexNode* owner = nodes_.innermost(*rel, target->start_line - 1);
          owner && owner->type == "class")
        call.names.push_back(owner->fqn);
    }
    out.calls.push_back(std::move(call));
  }

  const AskOptions& options_;
  const IndexNodes& nodes_;
  lsp::Session& session_;
  std::vector<fs::path> roots_;
  std::map<std::string, OpenFile> files_;
  std::map<std::string, std::vector<lsp::DocSymbol>> symbols_;  // by URI
  struct {
    const IndexNode* node = nullptr;
    TextPosition name;  // of the function's name
  } asking_;            // the function being asked about
};

}  // namespace

std::vector<FunctionCalls> ask_server(const AskOptions& options, const IndexNodes& nodes,
                                      const std::vector<const IndexNode*>& sample) {
  if (sample.empty()) return {};
  const lsp::LspServerSpec* spec = lsp::server_for_file(sample.front()->file);
  if (!spec) throw Error::format("no language server serves {}", sample.front()->file);
  // Started as our pass starts it, so that it loads each module of the repository, not only the root's.
  std::vector<fs::path> files;
  for (const IndexNode* node : sample) files.push_back(options.root / node->file);
  const lsp::driver::Launch launch = lsp::driver::plan_launch(options.root, files, *spec);
  std::optional<lsp::LspClient> client = lsp::driver::start_server(options.root, *spec, launch.env);
  if (!client) throw Error::format("cannot start the {} server", spec->language);
  client->request("initialize",
                  lsp::driver::initialize_params(lsp::path_to_uri(options.root), launch.folders));
  client->notify("initialized", Json::object());
  lsp::Session session{.client = *client, .spec = *spec, .root = options.root};
  Asker asker(options, nodes, session);
  for (const IndexNode* node : sample) asker.open(node->file);
  std::this_thread::sleep_for(options.settle);
  // A server still loading its project answers empty: ask about the first function until it answers.
  const Clock::time_point start = Clock::now();
  while (asker.ask(*sample.front()).calls.empty() && Clock::now() - start < lsp::driver::ready_budget() &&
         !client->server_gone()) {
    std::this_thread::sleep_for(kProbePause);
  }
  std::vector<FunctionCalls> out;
  for (const IndexNode* node : sample) out.push_back(asker.ask(*node));
  client->shutdown();
  return out;
}

}  // namespace zarn::bench::callgraph
