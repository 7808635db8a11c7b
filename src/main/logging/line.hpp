#pragma once
// One log event as one line: text (time, level, message, fields; optionally coloured) or a JSON object.
// The target is never written. Pure; any thread.

#include <string>

#include "base/log.hpp"
#include "base/time.hpp"

namespace zarn::main::logging {

struct LineStyle {
  bool json = false;
  bool colour = false;  // text lines only
};

// The whole line, ending with a line feed.
std::string format_line(const log::Event& event, time::SystemTime at, LineStyle style);

}  // namespace zarn::main::logging
