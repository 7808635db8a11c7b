#pragma once
// The definition of the commands daemon to setup-llm, in declaration order. Included by table.cpp only.

#include "main/cli/definition.hpp"
#include "main/cli/record.hpp"

namespace zarn::main::cli {

// 1. daemon
inline constexpr ArgSpec kDaemonArgs[] = {
    option<&Daemon::workspace>("workspace", "Root del workspace"),
    option<&Daemon::socket>("socket", "Path del socket IPC"),
    option<&Daemon::log>("log",
                         "Accepted for compatibility and otherwise unused: the daemon writes its log to "
                         "stderr, which the launchers (CLI, VS Code) redirect to .zarn/daemon.log"),
};
inline constexpr CommandSpec kDaemon = command<Cli, Daemon>(
    {.about = "Avvia il daemon in background (chiamato dall'extension VS Code)"}, kDaemonArgs);

// 2. prompt-hint
inline constexpr ArgSpec kPromptHintArgs[] = {
    option<&PromptHint::workspace>("workspace", "Workspace root (defaults to $CLAUDE_PROJECT_DIR or cwd)"),
};
inline constexpr CommandSpec kPromptHint = command<Cli, PromptHint>(
    {.about =
         "Classify a user prompt for the event-driven hint (UserPromptSubmit hook). Reads the hook's JSON "
         "payload from stdin, asks the running daemon to classify the prompt against the index, and prints "
         "the hook response JSON when a hint applies. Exits 0 with NO output on every failure path (no "
         "daemon, timeout, parse error) — the failure mode is vanilla behavior, never a broken prompt"},
    kPromptHintArgs);

// 3. session-context
inline constexpr ArgSpec kSessionContextArgs[] = {
    option<&SessionContext::workspace>("workspace",
                                       "Workspace root (defaults to $CLAUDE_PROJECT_DIR or cwd)"),
};
inline constexpr CommandSpec kSessionContext = command<Cli, SessionContext>(
    {.about = "Context lifecycle: SessionStart hook (source=compact/resume). Compaction wipes the session's "
              "zarn orientation from the window; this re-injects a compact context line (index status + tool "
              "mandate refresher) as additionalContext. Exits 0 with NO output on every failure path — "
              "vanilla behavior, never a broken session"},
    kSessionContextArgs);

// 4. index
inline constexpr ArgSpec kIndexArgs[] = {
    positional<&Index::dir>("dir", "Directory da indicizzare (default: current)"),
    flag<&Index::watch>("watch", "Watch mode: rimane in ascolto per modifiche"),
    flag<&Index::finalize>("finalize", "Finalizza per commit (pre-commit hook)"),
    flag<&Index::merge_recover>("merge_recover", "Recovery post-merge (post-merge hook)"),
    flag<&Index::checkout_sync>("checkout_sync", "Sync post-checkout (post-checkout and post-rewrite hooks)"),
    flag<&Index::status>("status", "Mostra stato dell'indice"),
};
inline constexpr CommandSpec kIndex = command<Cli, Index>({.about = "Indicizza un repository"}, kIndexArgs);

// 5. skeleton
inline constexpr ArgSpec kSkeletonArgs[] = {
    positional<&Skeleton::file>("file", "File da skeletonizzare"),
    option<&Skeleton::detail>("detail", "Livello di dettaglio (minimal|standard|detailed)", "standard"),
};
inline constexpr CommandSpec kSkeleton =
    command<Cli, Skeleton>({.about = "Genera uno skeleton di un file"}, kSkeletonArgs);

// 6. capsule
inline constexpr ArgSpec kCapsuleArgs[] = {
    positional<&Capsule::query>("query", "Query in linguaggio naturale"),
    option<&Capsule::repos>("repos", "Repository da includere (comma-separated)"),
    option<&Capsule::max_tokens>("max_tokens", "Massimo token", "8000"),
    option<&Capsule::format>("format", "Formato output (json|markdown)", "markdown"),
};
inline constexpr CommandSpec kCapsule =
    command<Cli, Capsule>({.about = "Genera una context capsule per una query"}, kCapsuleArgs);

// 7. impact
inline constexpr ArgSpec kImpactArgs[] = {
    positional<&Impact::fqn>("fqn",
                             "Symbol: <file>::<Symbol>, <file>::<Class>::<member>, or a bare name when it is "
                             "unique in the index (same forms as the MCP tools)"),
    option<&Impact::depth>("depth", "Profondità massima", "5"),
    option<&Impact::format>("format", "Formato output (list|tree|mermaid)", "tree"),
    option<&Impact::limit>("limit",
                           "Show this many dependents, nearest first (0: all; default: as many as fit in "
                           "8,000 tokens)"),
    flag<&Impact::cross_repo>("cross_repo",
                              "Include dependents in the other repos of the workspace (answered by the "
                              "daemon, which holds every repo; falls back to this repo)"),
};
inline constexpr CommandSpec kImpact =
    command<Cli, Impact>({.about = "Calcola l'impact graph di un simbolo"}, kImpactArgs);

// 8. flow
inline constexpr ArgSpec kFlowArgs[] = {
    positional<&Flow::start>("start", "FQN del simbolo di partenza (same forms as `impact`)"),
    positional<&Flow::end>("end", "FQN del simbolo di arrivo"),
    option<&Flow::max_paths>("max_paths", "Numero massimo di path", "3"),
    option<&Flow::limit>("limit",
                         "Show this many of the paths found, cheapest first (0: all; default: as many as fit "
                         "in 8,000 tokens)"),
    flag<&Flow::cross_repo>("cross_repo",
                            "Allow the path to cross into other repos of the workspace (answered by the "
                            "daemon; falls back to this repo)"),
};
inline constexpr CommandSpec kFlow =
    command<Cli, Flow>({.about = "Trova il flusso logico tra due simboli"}, kFlowArgs);

// 9. hooks
inline constexpr ArgSpec kHooksInstallArgs[] = {option<&Hooks::Install::repo_root>("repo_root")};
inline constexpr ArgSpec kHooksCheckArgs[] = {option<&Hooks::Check::repo_root>("repo_root")};
inline constexpr ArgSpec kHooksRemoveArgs[] = {option<&Hooks::Remove::repo_root>("repo_root")};
inline constexpr CommandSpec kHooksCommands[] = {
    command<Hooks, Hooks::Install>({}, kHooksInstallArgs),
    command<Hooks, Hooks::Check>({}, kHooksCheckArgs),
    command<Hooks, Hooks::Remove>({}, kHooksRemoveArgs),
};
inline constexpr CommandSpec kHooks =
    command<Cli, Hooks>({.about = "Gestione dei git hooks"}, {}, kHooksCommands);

// 10. merge-driver
inline constexpr ArgSpec kMergeDriverArgs[] = {
    positional<&MergeDriver::base>("base"),
    positional<&MergeDriver::ours>("ours"),
    positional<&MergeDriver::theirs>("theirs"),
};
inline constexpr CommandSpec kMergeDriver = command<Cli, MergeDriver>(
    {.about = "Merge driver per index.db (chiamato da .git/config)"}, kMergeDriverArgs);

// 11. daemon-cmd
inline constexpr ArgSpec kDaemonCmdLogsArgs[] = {flag<&DaemonCmd::Logs::follow>("follow")};
inline constexpr CommandSpec kDaemonCmdCommands[] = {
    command<DaemonCmd, DaemonCmd::Start>({}),
    command<DaemonCmd, DaemonCmd::Stop>({}),
    command<DaemonCmd, DaemonCmd::Restart>(
        {.about =
             "Stop then start the per-workspace daemon (recover a drifted/stale daemon or apply a corrected "
             "workspace without an editor/Codex restart)"}),
    command<DaemonCmd, DaemonCmd::Status>({}),
    command<DaemonCmd, DaemonCmd::Logs>({}, kDaemonCmdLogsArgs),
};
inline constexpr CommandSpec kDaemonCmd =
    command<Cli, DaemonCmd>({.about = "Gestione daemon"}, {}, kDaemonCmdCommands);

// 12. init
inline constexpr ArgSpec kInitArgs[] = {
    positional<&Init::dir>("dir", "Directory to initialize (default: current)"),
};
inline constexpr CommandSpec kInit =
    command<Cli, Init>({.about = "Initialize zarn for a project"}, kInitArgs);

// 13. mcp
inline constexpr ArgSpec kMcpArgs[] = {
    option<&Mcp::workspace>("workspace", "Workspace root"),
    flag<&Mcp::proxy>("proxy", "Proxy mode: connect to existing daemon instead of running in-process"),
};
inline constexpr CommandSpec kMcp = command<Cli, Mcp>(
    {.about = "Start a native MCP server over stdin/stdout (for Claude Code, Codex, etc.)"}, kMcpArgs);

// 14. setup
inline constexpr ArgSpec kSetupArgs[] = {
    rest<&Setup::_rest>("_rest", "Accepted and ignored — this command only explains itself"),
};
inline constexpr CommandSpec kSetup =
    command<Cli, Setup>({.about = "Explains which commands set a project up", .hidden = true}, kSetupArgs);

// 15. setup-agents
inline constexpr ArgSpec kSetupAgentsArgs[] = {
    positional<&SetupAgents::dir>("dir", "Directory to configure (default: current)"),
};
inline constexpr CommandSpec kSetupAgents =
    command<Cli, SetupAgents>({.about = "Configure AI coding agents to use zarn MCP"}, kSetupAgentsArgs);

// 16. compress
inline constexpr ArgSpec kCompressArgs[] = {
    positional<&Compress::file>("file", "Path to the file to compress"),
    option<&Compress::level>("level", "Compression level: off | lite | full | ultra (default: full)", "full"),
    flag<&Compress::llm>(
        "llm",
        "Use the local LLM (zarn-tessal) for higher-quality compression. Requires `zarn "
        "setup-llm` to have been run, or a model of your own under [llm] in "
        "~/.zarn/config.toml. Falls back to rule-based compression with a warning without one"),
};
inline constexpr CommandSpec kCompress =
    command<Cli, Compress>({.about = "Compress a markdown/text file in-place using the prose compressor. "
                                     "Backs up the original as `<name>.original.md`"},
                           kCompressArgs);

// 17. setup-llm
inline constexpr ArgSpec kSetupLlmArgs[] = {
    flag<&SetupLlm::status>("status", "Print current config + readiness and exit"),
    flag<&SetupLlm::disable>("disable", "Write `enabled = false` to the config and exit"),
    flag<&SetupLlm::install>(
        "install",
        "Non-interactive install (used by CI / first-run wizard): the wizard's download and "
        "set-up without its question"),
    flag<&SetupLlm::check_updates>("check_updates",
                                   "Check for model updates without downloading. Prints \"up to date\" or "
                                   "\"new version available\" and exits"),
    flag<&SetupLlm::enable>(
        "enable",
        "Enable the local LLM without touching the network: flips `enabled = true` in the config if the "
        "model is already installed. Used by the VS Code \"Start LLM\" button and by the CLI when the user "
        "wants to re-activate a previously disabled LLM setup"),
};
inline constexpr CommandSpec kSetupLlm = command<Cli, SetupLlm>(
    {.about = "Configure the optional local LLM compression feature (zarn-tessal). Without any flag runs an "
              "interactive wizard. With --status prints the current config. With --disable turns the feature "
              "off without removing model files",
     .details =
         ".\n\nNo model is shipped: the download comes only from the model hub that ZARN_MODEL_HUB_URL "
         "names, and a model of your own is set with `model_path` (or `endpoint`) under [llm] in "
         "~/.zarn/config.toml."},
    kSetupLlmArgs);

}  // namespace zarn::main::cli
