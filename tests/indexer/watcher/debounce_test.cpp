#include "indexer/watcher/debounce.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace zarn::indexer::watcher {
namespace {

using namespace std::chrono_literals;
using Kind = WatchEvent::Kind;

const time::Instant t0 = time::SteadyClock::now();

std::vector<fs::path> names(std::string_view prefix, size_t count) {
  std::vector<fs::path> out;
  for (size_t i = 0; i < count; ++i) out.push_back("/r/" + std::string(prefix) + std::to_string(i));
  return out;
}

TEST(Debouncer, APathLeavesOnceQuietForTheWholePeriod) {
  Debouncer debouncer(80ms, 10);
  for (int i = 0; i < 5; ++i) debouncer.touch("/r/a.py", t0 + i * 20ms);
  EXPECT_FALSE(debouncer.flush(t0 + 80ms + 79ms));
  EXPECT_EQ(debouncer.flush(t0 + 80ms + 80ms), (WatchEvent{Kind::single_file, {"/r/a.py"}}));
  EXPECT_FALSE(debouncer.flush(t0 + 1s));
  EXPECT_EQ(debouncer.pending(), 0u);

  debouncer.touch("/r/b.py", t0 + 2s);
  EXPECT_FALSE(debouncer.flush(t0 + 1s));  // a clock behind the mark: nothing elapsed
}

TEST(Debouncer, TheFormDependsOnWhatIsReadyAndWhatWaits) {
  struct Case {
    std::string_view name;
    size_t ready;
    size_t waiting;
    size_t threshold;
    Kind kind;
  };
  const Case cases[] = {
      {"one alone", 1, 0, 10, Kind::single_file},
      {"one beside the threshold's worth", 1, 10, 10, Kind::single_file},
      {"three", 3, 0, 10, Kind::batch},
      {"twelve", 12, 0, 10, Kind::batch},
      {"one while eleven wait", 1, 11, 10, Kind::batch},
      {"threshold zero", 1, 0, 0, Kind::batch},
  };
  for (const Case& c : cases) {
    Debouncer debouncer(80ms, c.threshold);
    std::vector<fs::path> ready = names("ready", c.ready);
    for (const fs::path& path : ready) debouncer.touch(path, t0);
    for (const fs::path& path : names("waiting", c.waiting)) debouncer.touch(path, t0 + 50ms);
    std::optional<WatchEvent> event = debouncer.flush(t0 + 100ms);
    ASSERT_TRUE(event) << c.name;
    EXPECT_EQ(event->kind, c.kind) << c.name;
    std::sort(event->paths.begin(), event->paths.end());
    std::sort(ready.begin(), ready.end());
    EXPECT_EQ(event->paths, ready) << c.name;
    EXPECT_EQ(debouncer.pending(), c.waiting) << c.name;
  }
}

TEST(Debouncer, NoQuietPeriodSendsAtTheNextFlush) {
  Debouncer debouncer(0ms, 10);
  debouncer.touch("/r/a.py", t0);
  debouncer.touch("/r/a.py", t0);
  EXPECT_EQ(debouncer.flush(t0), (WatchEvent{Kind::single_file, {"/r/a.py"}}));
}

}  // namespace
}  // namespace zarn::indexer::watcher
