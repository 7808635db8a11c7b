#pragma once
// Two small indexed repositories served by one connection: "primary" (a tokenizer, a parser calling it and
// an entry point calling the parser, plus a token check) and "api" (a handler calling its own token check).

#include <memory>
#include <string>

#include "base/json.hpp"
#include "db/graph_db/graph_db.hpp"
#include "indexer/full_index.hpp"
#include "indexer/indexer.hpp"
#include "protocol/messages.hpp"
#include "socket_server/dispatch.hpp"
#include "socket_server/state.hpp"
#include "support/sandbox.hpp"

namespace zarn::socket_server::testing {

inline constexpr std::string_view kTokens = R"py(class Tokenizer:
    def __init__(self, text):
        self.text = text

    def next_token(self):
        return self.text.split(" ")[0]


def tokenize(text):
    tokenizer = Tokenizer(text)
    return [tokenizer.next_token()]
)py";
inline constexpr std::string_view kParser = R"py(from lib.tokens import tokenize


def parse_expression(source):
    tokens = tokenize(source)
    return [token for token in tokens if token]
)py";
inline constexpr std::string_view kMain = R"py(from lib.parser import parse_expression


def main(argv):
    for arg in argv:
        print(parse_expression(arg))
)py";
inline constexpr std::string_view kAuth = R"py(def validate_token(token):
    return token.startswith("t")
)py";
inline constexpr std::string_view kHandlers = R"py(def validate_token(token):
    return len(token) > 3


def handle_request(request):
    if validate_token(request.token):
        return "ok"
    return "denied"
)py";

inline std::shared_ptr<db::GraphDb> index_folder(const fs::path& root) {
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(root / ".zarn" / "index.db"));
  indexer::incremental::run_full_index(indexer::incremental::IncrementalIndexer(root, db));
  return db;
}

inline void write_primary(const zarn::testing::TempDir& dir) {
  dir.write("lib/tokens.py", kTokens);
  dir.write("lib/parser.py", kParser);
  dir.write("app/main.py", kMain);
  dir.write("lib/auth.py", kAuth);
}

class ToolFixture : public ::testing::Test {
protected:
  ToolFixture() {
    write_primary(primary_dir);
    api_dir.write("api/handlers.py", kHandlers);
    primary_db = index_folder(primary_dir.path());
    api_db = index_folder(api_dir.path());
    state.repos = {{"primary", primary_dir.path(), primary_db}, {"api", api_dir.path(), api_db}};
    state.output_mode = "legacy";
  }

  Json call(const std::string& tool, Json params, std::optional<std::string> session = {}) const {
    return dispatch_tool(
        state,
        protocol::SocketMessage{.tool = tool, .params = std::move(params), .session_id = std::move(session)});
  }
  // The error text a call fails with; empty when it succeeds.
  std::string failure(const std::string& tool, Json params) const {
    try {
      call(tool, std::move(params));
    } catch (const Error& error) {
      return error.message();
    }
    return {};
  }

  zarn::testing::TempDir primary_dir, api_dir;
  std::shared_ptr<db::GraphDb> primary_db, api_db;
  ConnectionState state;
};

}  // namespace zarn::socket_server::testing
