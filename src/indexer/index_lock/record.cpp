#include <fmt/core.h>

#include "base/json.hpp"
#include "base/time.hpp"
#include "indexer/index_lock.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"

namespace zarn::indexer::index_lock {

void write_lock_record(platform::FileLock& file, std::string_view role) {
  OrderedJson record;
  record["acquired_at"] = time::format_rfc3339_utc(time::SystemClock::now());
  record["pid"] = platform::current_pid();
  record["role"] = role;
  try {
    file.set_note(json::compact(record));
  } catch (const Error&) {
    // The lock is held all the same; waiters just cannot name us.
  }
}

std::string describe_holder(const fs::path& lock_file) {
  std::optional<std::string> text;
  try {
    text = platform::read_regular_file(lock_file);
  } catch (const Error&) {
  }
  if (!text) return "";
  std::optional<Json> record = json::try_parse(*text);
  if (!record || !record->is_object()) return "";
  auto pid = record->find("pid");
  auto role = record->find("role");
  if (pid == record->end() || !pid->is_number_unsigned() || role == record->end() || !role->is_string()) {
    return "";
  }
  auto since = record->find("acquired_at");
  if (since != record->end() && since->is_string()) {
    return fmt::format(" (PID {}, {}, since {})", pid->get<uint64_t>(), role->get<std::string>(),
                       since->get<std::string>());
  }
  return fmt::format(" (PID {}, {})", pid->get<uint64_t>(), role->get<std::string>());
}

std::string format_wait(Duration wait) {
  struct Unit {
    int64_t size;
    std::string_view name;
  };
  static constexpr Unit kUnits[] = {{1'000'000'000, "s"}, {1'000'000, "ms"}, {1'000, "µs"}};
  const int64_t ns = wait.count();
  for (const Unit& unit : kUnits) {
    if (ns < unit.size) continue;
    std::string fraction = fmt::format("{:0{}}", ns % unit.size, fmt::format("{}", unit.size).size() - 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fmt::format("{}{}{}{}", ns / unit.size, fraction.empty() ? "" : ".", fraction, unit.name);
  }
  return fmt::format("{}ns", ns);
}

}  // namespace zarn::indexer::index_lock
