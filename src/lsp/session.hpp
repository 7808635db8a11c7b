#pragma once
// What one language-server session keeps while it goes through a language's files, and the per-file work
// that turns a server's answers into call edges. Two strategies: the native one asks the server's call
// hierarchy which callables each one calls and is called by; synthesis asks where each callable is
// referenced and credits every reference to the innermost callable around it. Every edge is a CALLS edge
// between the index's fully qualified names. The session's thread only.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/graph_db/lsp_edges.hpp"
#include "lsp/index_names.hpp"
#include "lsp/jsonrpc.hpp"
#include "lsp/servers.hpp"
#include "lsp/symbols.hpp"

namespace zarn::lsp {

namespace fs = std::filesystem;

// How a session names what it finds and what it asks.
struct SessionOptions {
  // The index's names for the server's places. With them, a callable the index does not hold is not asked
  // about, since no edge of it could reach the graph; without them, names are built from the server's.
  IndexNames* names = nullptr;
  // Who calls each callable. Needless when the session goes through every file of its language, whose
  // outgoing calls are then the same edges; needed when only some of the files are asked.
  bool ask_incoming = true;
};

// The requests of one method a session sent in batches: how many, how many were answered, and the time
// spent waiting for the batches' answers.
struct RequestTally {
  size_t requests = 0;
  size_t answered = 0;
  size_t batches = 0;
  Duration waited{0};
};

struct Session {
  LspClient& client;
  const LspServerSpec& spec;
  fs::path root;
  SessionOptions options;
  std::set<std::string> opened;                           // URIs announced with didOpen, each once
  std::map<std::string, std::vector<DocSymbol>> symbols;  // by URI, as we or the server spell it
  std::vector<db::LspEdge> edges;                         // in the order found
  std::map<std::string, RequestTally> tallies;            // by method
  bool outgoing_answered = false;                         // the server has answered outgoing calls
  bool items_answered = false;  // the server has given a call-hierarchy item for some callable
};

// Announces the document unless this session already has, or its server reads its files itself.
void did_open(Session& session, const std::string& uri, std::string_view language_id,
              const std::string& text);

// The request's result; null for an error reply, a time-out or a server that has gone.
Json request_or_null(LspClient& client, std::string_view method, const Json& params);

Json text_document(const std::string& uri);
Json position(const DocSymbol& symbol);
// The index's name of one of the file's callables; none when the session has the index's names and the
// index holds no such callable.
std::optional<std::string> own_name(Session& session, const std::string& rel, const DocSymbol& symbol);

// Reads and opens the files, then adds their edges: the callables of several files are asked about in one
// batch, so that the server has as many requests at once however few callables a file holds. A file that
// cannot be read is left out.
void extract_call_hierarchy(Session& session, const std::vector<fs::path>& files);
// Reads and opens the file, then adds its edges. Throws only when the file cannot be read.
void synthesize_file_edges(Session& session, const fs::path& file);

}  // namespace zarn::lsp
