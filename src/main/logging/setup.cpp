#include "main/logging/setup.hpp"

#include <cstdio>
#include <memory>

#include "base/text.hpp"
#include "main/cli/table.hpp"
#include "main/logging/sink.hpp"

namespace zarn::main::logging {

LogPlan plan_logging(std::string_view log_level, bool daemon, const Environment& env) {
  LogPlan plan;
  std::optional<std::string> variable = env(kFilterVariable);
  // Presence alone counts: a variable set to "" keeps the daemon off its default.
  std::string_view text = daemon && !variable && !env(cli::kLogLevelVariable) ? kDaemonFilter : log_level;

  std::optional<Filter> strict;
  if (variable && text::is_valid_utf8(*variable)) strict = Filter::parse_strict(*variable);
  plan.filter = strict ? *std::move(strict) : Filter::parse_lenient(text, plan.warnings);

  std::optional<std::string> format = env("ZARN_LOG_FORMAT");
  plan.style.json = format && format->size() == 4 && text::equals_ignore_ascii_case(*format, "json");
  std::optional<std::string> no_colour = env("NO_COLOR");
  plan.style.colour = !plan.style.json && !(no_colour && !no_colour->empty());
  return plan;
}

void set_up_logging(std::string_view log_level, bool daemon, const Environment& env) {
  LogPlan plan = plan_logging(log_level, daemon, env);
  for (const std::string& warning : plan.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  log::install(std::make_shared<StderrSink>(std::move(plan.filter), plan.style));
}

}  // namespace zarn::main::logging
