// Our CALLS edges beside a language server's on a real repository, which bench/callgraph.sh prepares.
//
//   zarn-callgraph-bench ask ROOT LANGUAGE ANSWERS_JSON [SAMPLE [SEED [SETTLE_S [ALIAS...]]]]
//       draws SAMPLE (200) functions and methods of LANGUAGE from ROOT's index with SEED (1), asks the
//       server of their files what each calls inside the repository, and writes the answers. ALIAS folders
//       hold the same files as ROOT, under the same relative paths, for a server that names those instead.
//   zarn-callgraph-bench score ROOT ANSWERS_JSON LABEL EXAMPLES_FILE
//       prints one row of the table for the index as it stands, precision by confidence band below it, and
//       writes every miss and false edge to EXAMPLES_FILE. Functions the server knew nothing of are left out.

#include <fmt/core.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "index_reads.hpp"
#include "score.hpp"
#include "server_calls.hpp"
#include "utils/read_file.hpp"

namespace {

namespace cg = zarn::bench::callgraph;
using zarn::Json;

zarn::db::Connection open_index(const std::string& root) {
  return zarn::db::Connection(
      {.path = std::filesystem::path(root) / ".zarn" / "index.db", .read_only = true});
}

std::string ratio(cg::Tally tally) {
  return tally.total ? fmt::format("{:.2f}", static_cast<double>(tally.right) / tally.total) : "-";
}

int ask(const std::vector<std::string>& args) {
  cg::AskOptions options{.root = std::filesystem::weakly_canonical(args[0]), .language = args[1]};
  const size_t sample_size = args.size() > 3 ? std::stoul(args[3]) : 200;
  const uint64_t seed = args.size() > 4 ? std::stoull(args[4]) : 1;
  if (args.size() > 5) options.settle = std::chrono::seconds(std::stol(args[5]));
  options.aliases.assign(args.begin() + std::min<size_t>(args.size(), 6), args.end());
  zarn::db::Connection index = open_index(args[0]);
  const cg::IndexNodes nodes(index, options.language);
  Json answers = Json::array();
  for (const cg::FunctionCalls& f : cg::ask_server(options, nodes, nodes.sample(sample_size, seed))) {
    Json calls = Json::array();
    for (const cg::ServerCall& call : f.calls) calls.push_back(call.names);
    answers.push_back({{"fqn", f.fqn},
                       {"method", f.method},
                       {"calls", calls},
                       {"unmapped", f.unmapped},
                       {"answered", f.answered}});
  }
  std::ofstream(args[2]) << answers.dump(1) << '\n';
  return 0;
}

int score(const std::vector<std::string>& args) {
  std::vector<cg::FunctionCalls> truth;
  size_t unmapped = 0;
  for (const Json& f : Json::parse(zarn::utils::read_utf8_file(args[1]))) {
    if (!f.value("answered", true)) continue;  // the server knew nothing of it
    cg::FunctionCalls& function =
        truth.emplace_back(cg::FunctionCalls{.fqn = f["fqn"], .method = f["method"]});
    for (const Json& names : f["calls"]) function.calls.push_back({names.get<std::vector<std::string>>()});
    unmapped += f["unmapped"].size();
  }
  zarn::db::Connection index = open_index(args[0]);
  const cg::Score s = cg::score(index, truth);
  fmt::print("{:<22} {:>9} {:>8} {:>8} {:>9} {:>6} {:>9} {:>6}\n", args[2], s.functions, s.recall.total,
             s.precision.total, s.precision.right, ratio(s.precision), ratio(s.recall), unmapped);
  for (auto band = s.bands.rbegin(); band != s.bands.rend(); ++band) {
    fmt::print("{:<22}   confidence {:.2f}: {:>5} of {:>5} right, {}\n", "", band->first / 100.0,
               band->second.right, band->second.total, ratio(band->second));
  }
  std::ofstream examples(args[3]);
  for (const std::string& miss : s.misses) examples << "miss  " << miss << '\n';
  for (const std::string& edge : s.false_edges) examples << "false " << edge << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "ask" && args.size() >= 3) return ask(args);
    if (command == "score" && args.size() == 4) return score(args);
  } catch (const std::exception& e) {
    fmt::print(stderr, "zarn-callgraph-bench: {}\n", e.what());
    return 1;
  }
  fmt::print(
      stderr,
      "usage: zarn-callgraph-bench ask ROOT LANGUAGE ANSWERS_JSON [SAMPLE [SEED [SETTLE_S [ALIAS...]]]]\n"
      "       zarn-callgraph-bench score ROOT ANSWERS_JSON LABEL EXAMPLES_FILE\n");
  return 2;
}
