#include "daemon/memory_tasks.hpp"

#include <optional>
#include <string>

#include "base/log.hpp"
#include "memory/correlator.hpp"
#include "memory/pattern_detector.hpp"
#include "memory/sessions.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

}  // namespace

void memory_retention_pass(const db::GraphDb& primary, int64_t now) {
  try {
    memory::cleanup_sessions(primary, now);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Session memory cleanup failed: {}", error.what());
  }
}

void correlation_pass(const db::GraphDb& primary, int64_t now) {
  try {
    memory::correlate_file_changes(primary, now);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Correlator error: {}", error.what());
  }
}

void anti_pattern_pass(const db::GraphDb& primary, int64_t now) {
  const std::optional<std::string> session = memory::active_session_id(primary);
  if (!session) return;
  try {
    memory::detect_anti_patterns(primary, *session, now);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Anti-pattern detection error: {}", error.what());
  }
}

void pattern_detection_pass(const db::GraphDb& primary, int64_t now) {
  try {
    memory::detect_patterns(primary, now);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Pattern detection error: {}", error.what());
  }
  try {
    memory::promote_rules(primary, now);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Rule promotion error: {}", error.what());
  }
}

}  // namespace zarn::daemon
