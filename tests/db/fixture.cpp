#include "fixture.hpp"

#include <set>

namespace zarn::db::testing {

void add_nodes(const GraphDb& db, const std::vector<Node>& nodes) {
  std::set<std::string> files;
  for (const Node& node : nodes) files.insert(node.file_path);
  auto lease = db.connection();
  for (const std::string& file : files) {
    lease
        ->prepare(
            "INSERT OR IGNORE INTO file_cache (file_path, blake3_hash, last_indexed_at) VALUES (?, 'h', 1)")
        .bind_all(file)
        .run();
  }
  insert_nodes(db, nodes);
}

struct LogCapture::Sink : log::Sink {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
  bool enabled(log::Level, std::string_view) const override { return true; }
  void write(const log::Event& event) override {
    std::lock_guard lock(mutex);
    lines.push_back(event.message);
  }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  log::install(sink_);
}
LogCapture::~LogCapture() {
  log::install(nullptr);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->lines;
}

bool LogCapture::contains(std::string_view fragment) const {
  for (const std::string& line : lines()) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace zarn::db::testing
