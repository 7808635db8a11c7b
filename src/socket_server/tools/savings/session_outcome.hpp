#pragma once
// How one agent session went, as the agent's own records tell it, and where those records lie. The savings
// ledger compares sessions that the prompt hint oriented with sessions it held back. Each agent keeps its
// records in its own place and format; the readers only read them, and any failure to read means no
// outcome. Any thread; nothing is cached between calls.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"

namespace zarn::socket_server::tools::savings {

namespace fs = std::filesystem;

struct SessionOutcome {
  uint64_t turns = 0;
  uint64_t output_tokens = 0;
  uint64_t cache_read = 0;
  uint64_t cache_write = 0;
  bool settled = false;  // idle for at least the settle time

  bool operator==(const SessionOutcome&) const = default;
};

// The agents' record stores for one workspace, and the clock the court judges by.
struct SessionStores {
  fs::path workspace_root;
  std::optional<fs::path> transcript_dir;  // the transcript folder of this workspace
  std::optional<fs::path> codex_dir;
  std::optional<fs::path> opencode_db;
  std::optional<fs::path> kilo_dir;
  time::SystemTime now;
  std::chrono::seconds settle{0};
  bool trace = false;  // trace lines to standard error

  // The stores under `$HOME` and the user's data folder, each overridable by its variable.
  static SessionStores from_environment(const fs::path& workspace_root, time::SystemTime now,
                                        std::chrono::seconds settle);
};

// "-home-me-proj" for "/home/me/proj": every character but ASCII letters and digits becomes '-'.
std::string transcript_slug(std::string_view root);

// The first store that knows the session, tried in a fixed order. A session id that could leave its folder
// (empty, "." or "..", or holding '/' or NUL) is never looked up.
std::optional<SessionOutcome> read_session_outcome(const SessionStores& stores, std::string_view session_id,
                                                   bool served);

}  // namespace zarn::socket_server::tools::savings
