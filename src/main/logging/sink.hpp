#pragma once
// The process's log sink: filters events, formats each as one line and writes it to standard error in one
// piece, so that lines of different threads never interleave. Any thread may emit.

#include <functional>
#include <string_view>

#include "base/log.hpp"
#include "main/logging/filter.hpp"
#include "main/logging/line.hpp"

namespace zarn::main::logging {

class StderrSink final : public log::Sink {
public:
  // `write_out` takes each whole line; by default standard error. A line that cannot be written is lost.
  using Writer = std::function<void(std::string_view line)>;
  StderrSink(Filter filter, LineStyle style, Writer write_out = {});

  bool enabled(log::Level level, std::string_view target) const override {
    return filter_.allows(level, target);
  }
  void write(const log::Event& event) override;

private:
  Filter filter_;
  LineStyle style_;
  Writer write_out_;
};

}  // namespace zarn::main::logging
