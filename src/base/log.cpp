#include "base/log.hpp"

#include <atomic>

namespace zarn::log {
namespace {

std::shared_ptr<Sink>& current() {
  static std::shared_ptr<Sink> sink;
  return sink;
}

}  // namespace

void install(std::shared_ptr<Sink> sink) {
  std::atomic_store(&current(), std::move(sink));
}

bool enabled(Level level, std::string_view target) {
  auto sink = std::atomic_load(&current());
  return sink && sink->enabled(level, target);
}

void write(Event event) {
  if (auto sink = std::atomic_load(&current())) sink->write(event);
}

}  // namespace zarn::log
