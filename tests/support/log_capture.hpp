#pragma once
// Collects the log events of a test: installs itself as the process's sink for the object's lifetime.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"

namespace zarn::testing {

class LogCapture {
public:
  struct Record {
    log::Level level;
    std::string target;
    std::string message;
  };

  LogCapture() : sink_(std::make_shared<Sink>()) { log::install(sink_); }
  ~LogCapture() { log::install(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Record> records() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->records;
  }
  // The messages at `level`, in order.
  std::vector<std::string> messages(log::Level level) const {
    std::vector<std::string> out;
    for (const Record& r : records()) {
      if (r.level == level) out.push_back(r.message);
    }
    return out;
  }
  void clear() {
    std::lock_guard lock(sink_->mutex);
    sink_->records.clear();
  }

private:
  struct Sink : log::Sink {
    bool enabled(log::Level, std::string_view) const override { return true; }
    void write(const log::Event& event) override {
      std::lock_guard lock(mutex);
      records.push_back({event.level, std::string(event.target), event.message});
    }
    mutable std::mutex mutex;
    std::vector<Record> records;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace zarn::testing
