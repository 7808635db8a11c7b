#include "main/logging/sink.hpp"

#include <cstdio>

namespace zarn::main::logging {

StderrSink::StderrSink(Filter filter, LineStyle style, Writer write_out)
    : filter_(std::move(filter)), style_(style), write_out_(std::move(write_out)) {
  if (!write_out_) {
    // stdio locks the stream for the call, and stderr is unbuffered: one line, one write.
    write_out_ = [](std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); };
  }
}

void StderrSink::write(const log::Event& event) {
  write_out_(format_line(event, time::SystemClock::now(), style_));
}

}  // namespace zarn::main::logging
