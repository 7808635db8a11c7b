// The task of an agent session, read from the agent host's transcript: one JSON object a line, of which the
// gate reads only user messages, and of those only the first one that a person wrote.

#include <nlohmann/json.hpp>

#include <array>

#include "base/error.hpp"
#include "base/text.hpp"
#include "main/hooks/stop_gate.hpp"
#include "platform/regular_file.hpp"

namespace zarn::main::hooks {
namespace {

// Written by the host itself around commands, their output and reminders; never the task.
constexpr std::array<std::string_view, 8> kHostTags = {
    "local-command-caveat", "command-name",         "command-message", "command-args",
    "local-command-stdout", "local-command-stderr", "system-reminder", "skill-format"};
constexpr std::array<std::string_view, 2> kNotTaskPrefixes = {"Stop hook feedback:", "[Request interrupted"};
// Written without blanks, as the host writes it; a cheap test before any line is parsed.
// How much of a transcript's start is searched for the task: it opens the session.
constexpr size_t kTranscriptHeadBytes = 16 * 1024 * 1024;
constexpr std::string_view kUserEntryMark = R"("type":"user")";

bool is_true(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && *it == true;
}

// The text of a message's content: a string as it is, the `text` members of an array's objects one a line.
std::optional<std::string> content_text(const Json& entry) {
  auto message = entry.find("message");
  if (message == entry.end() || !message->is_object()) return std::nullopt;
  auto content = message->find("content");
  if (content == message->end()) return std::nullopt;
  if (content->is_string()) return content->get<std::string>();
  if (!content->is_array()) return std::nullopt;
  std::vector<std::string> parts;
  for (const Json& part : *content) {
    if (!part.is_object()) continue;
    if (auto text = part.find("text"); text != part.end() && text->is_string())
      parts.push_back(text->get<std::string>());
  }
  return text::join(parts, "\n");
}

// Each tag's spans removed, from its opening mark to its closing mark, or to the end when it is not closed.
std::string without_host_tags(std::string text) {
  for (std::string_view tag : kHostTags) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    for (size_t start = text.find(open); start != std::string::npos; start = text.find(open)) {
      const size_t end = text.find(close, start + open.size());
      text.erase(start, end == std::string::npos ? std::string::npos : end + close.size() - start);
    }
  }
  return text;
}

std::optional<std::string> task_of_line(std::string_view line) {
  if (line.find(kUserEntryMark) == std::string_view::npos) return std::nullopt;
  Json entry = Json::parse(line, nullptr, false);
  if (!entry.is_object() || is_true(entry, "isMeta") || is_true(entry, "isSidechain")) return std::nullopt;
  std::optional<std::string> content = content_text(entry);
  if (!content) return std::nullopt;
  const std::string stripped = without_host_tags(std::move(*content));
  const std::string_view task = text::trim(stripped);
  if (task.empty()) return std::nullopt;
  for (std::string_view prefix : kNotTaskPrefixes) {
    if (task.starts_with(prefix)) return std::nullopt;
  }
  return std::string(task);
}

}  // namespace

std::optional<std::string> first_task_text(const fs::path& transcript) {
  std::string head;
  try {
    std::optional<platform::RegularFile> file = platform::RegularFile::open(transcript);
    if (!file) return std::nullopt;
    head = file->read_at(0, kTranscriptHeadBytes);
    // A line cut at the limit is no line: it ends at the last line break.
    if (head.size() == kTranscriptHeadBytes) head.resize(head.rfind('\n') + 1);
  } catch (const Error&) {
    return std::nullopt;
  }
  for (std::string_view line : text::split(head, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!text::is_valid_utf8(line)) return std::nullopt;
    if (auto task = task_of_line(line)) return task;
  }
  return std::nullopt;
}

}  // namespace zarn::main::hooks
