#pragma once
// The definition of the commands verify to shard, in declaration order. Included by table.cpp only.

#include "main/cli/definition.hpp"
#include "main/cli/record.hpp"

namespace zarn::main::cli {

// 18. verify
inline constexpr ArgSpec kVerifyArgs[] = {
    flag<&Verify::json>("json", "Emit raw JSON instead of the human report"),
    option<&Verify::task_file>(
        "task_file",
        "Path to the task/instruction text: also checks the instruction-level oracles (forbidden paths, "
        "promised artifacts). This is the headless twin of the Stop-hook gate"),
    flag<&Verify::gate>("gate",
                        "CI gate mode: exit code 2 when any mechanical violation is found, so that a "
                        "pipeline can fail the job"),
    flag<&Verify::run_tests>("run_tests",
                             "Execute the impacted tests with the repo's own runner (bounded: 5 files / 300s "
                             "total) and report pass/fail with output tails. One green run of exactly these "
                             "tests is behavioral proof of done; structure checks alone can never be"),
};
inline constexpr CommandSpec kVerify = command<Cli, Verify>(
    {.about = "mechanical completion check of the working tree (parse errors, broken imports, dependents of "
              "changed files not yet touched). Exit code 0 always - findings are advice, never a block"},
    kVerifyArgs);

// 19. daemons
inline constexpr ArgSpec kDaemonsArgs[] = {
    flag<&Daemons::json>("json", "Emit machine-readable JSON"),
};
inline constexpr CommandSpec kDaemons =
    command<Cli, Daemons>({.about = "List every zarn daemon on this machine: the workspace each one serves, "
                                    "its version, index size and uptime"},
                          kDaemonsArgs);

// 20. search-hook
inline constexpr CommandSpec kSearchHook = command<Cli, SearchHook>(
    {.about = "PreToolUse hook. Reads the hook payload on stdin and, when the agent is about to grep the "
              "repository for a single identifier that this index knows, rewrites the command to ask zarn "
              "first and fall through to the original grep if zarn has nothing",
     .details = ".\n\nRewriting the INPUT is the only lever the harness gives us — there is no way to alter "
                "a tool's output — and it is the right one: the call still happens, the result still flows "
                "back through the same channel, and the agent needs no mandate, no instruction and no "
                "awareness that we exist.\n\nExits 0 with no output whenever anything is unclear, which "
                "leaves the command exactly as the agent wrote it."});

// 21. search-hint
inline constexpr CommandSpec kSearchHint = command<Cli, SearchHint>(
    {.about = "PostToolUse companion to `SearchHook`: the shell searched, and this answers the same question "
              "from the index WITHOUT touching what the shell returned",
     .details =
         ".\n\n`SearchHook` rewrites searches, but only some of them qualify — the rest are `cd x && grep`, "
         "`timeout n grep`, sed, or a pattern that is not a bare identifier. Widening the REWRITE means "
         "changing commands we understand less and less well, and a rewrite that answers worse leaves the "
         "agent with less than it asked for.\n\nAdding costs nothing it can lose: the shell's own output is "
         "untouched and ours arrives beside it. It also needs no understanding of the command beyond finding "
         "something to look up, so it reaches every search."});

// 22. read-hint
inline constexpr ArgSpec kReadHintArgs[] = {
    option<&ReadHint::protocol>(
        "protocol",
        "Hook protocol of the host agent. Cursor takes the same input and answers in a different shape",
        "claude"),
};
inline constexpr CommandSpec kReadHint = command<Cli, ReadHint>(
    {.about = "PreToolUse on `Read`: answer a whole-file read of a large file with its skeleton instead of "
              "its body",
     .details = ".\n\nThis is the only mechanism zarn has that SUBTRACTS tokens. Everything else — the seed, "
                "the coupling hint, the search hint — adds text beside what the agent was already going to "
                "pull in.\n\nOnly ONCE per file per session. Most files are read exactly once, so the "
                "substitution lands where it pays; and a second read means the skeleton was not enough, "
                "which is the agent asking for the body and getting it."},
    kReadHintArgs);

// 23. cap
inline constexpr ArgSpec kCapArgs[] = {
    option<&Cap::tokens>("tokens", "Approximate token budget for the output (4 chars ~ 1 token)", "400"),
};
inline constexpr CommandSpec kCap = command<Cli, Cap>(
    {.about = "stdin filter: pass through a bounded prefix and say what was dropped",
     .details =
         ".\n\nThe other half of the read path. Restricting the Read tool alone pushes the work into the "
         "shell. An agent takes the information it needs through whichever door is open, so both doors have "
         "to be bounded.\n\nNever silent: a truncated answer that looks complete is how \"0 matches\" "
         "becomes \"it does not exist\". The marker says how much was dropped and how to ask for it."},
    kCapArgs);

// 24. bash-cap
inline constexpr ArgSpec kBashCapArgs[] = {
    option<&BashCap::protocol>("protocol", {}, "claude"),
};
inline constexpr CommandSpec kBashCap = command<Cli, BashCap>(
    {.about = "PreToolUse on `Bash`: bound the output of a command that has none"}, kBashCapArgs);

// 25. edit-hint
inline constexpr CommandSpec kEditHint = command<Cli, EditHint>(
    {.about = "What the agent cannot know, delivered where it already is",
     .details = ".\n\nA multi-file task fails when the patch is complete relative to its plan and the plan "
                "misses a file that is coupled to the changed ones. Nothing in a context window computes "
                "that coupling. The index does.\n\nDelivered on PostToolUse for Edit/Write: every agent "
                "edits, the hook does not block (a deny on an edit stops real work), and it adds no "
                "turn.\n\nOnce per file per session. Silent when the daemon is not serving, when nothing "
                "depends on the file, and when there is no session to remember."});

// 26. answer
inline constexpr ArgSpec kAnswerArgs[] = {
    positionals<&Answer::symbols>("symbols",
                                  "One or more identifiers. Real greps ask for alternations (`a\\|b\\|c`)"),
    option<&Answer::callers>("callers", "Maximum callers to list", "8"),
    repeated<&Answer::ext>("ext",
                           "Only answer with definitions in files ending like this (the `--include=*.rs` the "
                           "agent wrote). Repeatable"),
    option<&Answer::under>("under", "Only answer with definitions under this path prefix", ""),
    flag<&Answer::require_all>("require_all",
                               "Answer only if EVERY name is known. The hook sets this: telling the agent we "
                               "know two of its three names costs it the turn we were trying to save, and it "
                               "cannot tell in advance that it will need one"),
};
inline constexpr CommandSpec kAnswer = command<Cli, Answer>(
    {.about = "The answer to a grep, not a hit list",
     .details = ".\n\nAn agent already uses grep. So this is what a grep should have returned: the "
                "DEFINITION first, then who calls it, each line carrying the symbol it belongs to.\n\nExits "
                "non-zero when it has nothing confident to say, so the caller can fall through to the real "
                "grep — which is exactly how the hook wires it (`zarn-core answer X || grep -rn X .`), "
                "making the failure mode identical to not having zarn at all."},
    kAnswerArgs);

// 27. search
inline constexpr ArgSpec kSearchArgs[] = {
    positional<&Search::query>("query", "Terms to match (token/prefix search over the FTS index)"),
    flag<&Search::substring>("substring",
                             "Substring match (LIKE) over name/fqn/docstring/raw_body instead of token "
                             "search — matches partial identifiers and punctuation"),
    flag<&Search::files_only>("files_only", "Print only the distinct file paths (one per line)"),
    flag<&Search::json>("json",
                        "Emit machine-readable JSON (stable shape: file, line, end_line, type, name, fqn, "
                        "language; since 3.1 also kind = symbol|ref, and `in` for references)"),
    option<&Search::limit>("limit", "Cap the number of matches (0 = no cap, exhaustive)", "0"),
};
inline constexpr CommandSpec kSearch = command<Cli, Search>(
    {.about =
         "Exhaustive search over the index: every symbol whose name, signature or docstring matches (code "
         "and docs) PLUS every line inside an indexed symbol body that references the term — no top-K. "
         "Built for rename sweeps and zero-reference audits, where ranking is the wrong shape. The "
         "supported replacement for querying .zarn/index.db by hand"},
    kSearchArgs);

// 28. stop-gate
inline constexpr ArgSpec kStopGateArgs[] = {
    option<&StopGate::workspace>("workspace"),
};
inline constexpr CommandSpec kStopGate = command<Cli, StopGate>(
    {.about = "Claude Code Stop-hook gate. Reads the hook JSON payload from stdin, asks the daemon for the "
              "mechanical completion check, and blocks the stop ONLY on high-precision findings (parse "
              "errors, broken imports) - at most once per session. Exits 0 with no output on every failure "
              "path: no daemon = vanilla behavior"},
    kStopGateArgs);

// 29. shield
inline constexpr ArgSpec kShieldScanArgs[] = {
    flag<&Shield::Scan::json>("json", "Emit machine-readable JSON instead of the human report"),
};
inline constexpr CommandSpec kShieldCommands[] = {
    command<Shield, Shield::Scan>({.about = "Scan and report (free, read-only, nothing leaves the machine)"},
                                  kShieldScanArgs),
};
inline constexpr CommandSpec kShield = command<Cli, Shield>(
    {.about =
         "Shield: scan the workspace for PII and secrets that comments and string literals would hand to ANY "
         "AI agent reading the code."},
    {}, kShieldCommands);

// 30. usage-report
inline constexpr ArgSpec kUsageReportArgs[] = {
    option<&UsageReport::days>("days", "Number of days to analyze (default: 30)", "30"),
    flag<&UsageReport::json>("json", "Emit JSON instead of Markdown"),
};
inline constexpr CommandSpec kUsageReport =
    command<Cli, UsageReport>({.about = "Usage ledger for a bug report: per-tool call counts and failures, "
                                        "median, p95 and slowest times, prompt_hint decisions and token "
                                        "savings — from the local index database, no daemon needed. Prints "
                                        "Markdown to paste into a bug report, or JSON with --json"},
                              kUsageReportArgs);

// 31. savings
inline constexpr ArgSpec kSavingsArgs[] = {
    option<&Savings::days>("days", "Number of days to analyze (default: 30)", "30"),
    option<&Savings::since_ts>("since_ts",
                               "Unix timestamp to aggregate from (overrides --days). Used for arbitrary "
                               "windows like \"since local midnight\" / today"),
    option<&Savings::label>("label", "Human-readable label for the aggregation window (e.g. \"today\")"),
    flag<&Savings::export_report>("export", "Export report to .zarn/token-savings-report.md"),
};
inline constexpr CommandSpec kSavings =
    command<Cli, Savings>({.about = "Show token savings statistics"}, kSavingsArgs);

// 32. bulk-index
inline constexpr ArgSpec kBulkIndexArgs[] = {
    option<&BulkIndex::workspace>("workspace", "Workspace root (must contain .zarn/workspace.json)"),
    option<&BulkIndex::concurrency>("concurrency", "Repos indexed in parallel (each internally sequential)",
                                    "4"),
    flag<&BulkIndex::force>("force", "Re-index even repos already marked done"),
};
inline constexpr CommandSpec kBulkIndex =
    command<Cli, BulkIndex>({.about = "Bulk-index every repo in a workspace, K at a time, with per-repo "
                                      "state in the registry for idempotent resume. Re-run to resume"},
                            kBulkIndexArgs);

// 33. lsp-index
inline constexpr ArgSpec kLspIndexArgs[] = {
    option<&LspIndex::workspace>("workspace", "Workspace root (must contain .zarn/workspace.json)"),
    option<&LspIndex::repo>("repo", "Limit to one repo alias (default: all repos in the workspace)"),
    option<&LspIndex::max_files>("max_files", "Cap files driven per language (0 = unbounded)", "0"),
};
inline constexpr CommandSpec kLspIndex = command<Cli, LspIndex>(
    {.about = "Extract type-accurate call edges via headless language servers for every supported language "
              "in a workspace repo (or all repos), and merge them into the index (LSP wins over the static "
              "resolver). Needs the language-server binaries on PATH (or `ZARN_LSP_<ID>_CMD` overrides)"},
    kLspIndexArgs);

// 34. shard
inline constexpr ArgSpec kShardArgs[] = {
    option<&Shard::workspace>("workspace", "Workspace root (must contain .zarn/workspace.json)"),
    option<&Shard::shard_id>("shard_id", "This shard's id (0-based)"),
    option<&Shard::total_shards>("total_shards", "Total number of shards (for the repo→shard partition)"),
    option<&Shard::bind>("bind", "TCP bind address for this shard", "127.0.0.1:7800"),
    option<&Shard::max_open_dbs>("max_open_dbs", "Max repo DBs kept open (LRU; primary pinned)", "16"),
};
inline constexpr CommandSpec kShard =
    command<Cli, Shard>({.about = "Run a single shard daemon binding TCP for its slice of the workspace's "
                                  "repos. One process per shard; a gateway connects to it via "
                                  "`--shard-addr`. Lets the orchestrator (k8s/systemd) own shard lifecycle"},
                        kShardArgs);

// 35. workspace
inline constexpr ArgSpec kWorkspaceTrustArgs[] = {
    positional<&Workspace::Trust::alias>(
        "alias", "The member to accept, by its alias in workspace.json (default: list the members)"),
    flag<&Workspace::Trust::all>("all", "Accept every member outside the repository"),
    flag<&Workspace::Trust::revoke>("revoke", "Withdraw the acceptance instead"),
};
inline constexpr CommandSpec kWorkspaceCommands[] = {
    command<Workspace, Workspace::Trust>(
        {.about =
             "Accept members of this repository's .zarn/workspace.json that lie outside it, so that they "
             "are indexed and served. The acceptance is yours, kept in your home folder, and holds for "
             "that folder of this workspace only"},
        kWorkspaceTrustArgs),
};
inline constexpr CommandSpec kWorkspace = command<Cli, Workspace>(
    {.about = "Multi-repository workspace: which members outside the repository may be attached"}, {},
    kWorkspaceCommands);

}  // namespace zarn::main::cli
