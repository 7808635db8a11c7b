// What the agent hooks read from the agent: a shell command, taken apart by every reader the hooks use, and
// a JSON payload or report, read by the hooks' payload and report readers and the transcript reader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "main/hooks/bash_cap.hpp"
#include "main/hooks/edit_hint.hpp"
#include "main/hooks/hook_support.hpp"
#include "main/hooks/search_hint.hpp"
#include "main/hooks/shell_words.hpp"
#include "main/hooks/stop_gate.hpp"
#include "platform/fs.hpp"

using namespace zarn;
using namespace zarn::main::hooks;

namespace {

void read_command(std::string_view command) {
  const std::vector<std::string> words = split_shell_words(command);
  for (const std::string& word : words) (void)shell_quote(word);
  (void)search_terms(words);
  (void)is_plain_command_text(command);
  (void)bash_write_targets(command);
  (void)capped_command(command, "zarn-core", 2000);
  if (const auto segments = split_command_segments(command)) {
    std::string whole;
    for (const CommandSegment& segment : *segments) {
      (void)whole_file_read_target(segment.text);
      whole += segment.text + segment.operator_;
    }
    // Texts and operators in order give the command back.
    if (whole != command) std::abort();
  }
}

void read_payload(const Json& payload) {
  (void)sanitize_session_id(payload_text(payload, "session_id"));
  const std::string path = payload_text(payload_member(payload, "tool_input"), "file_path");
  const std::vector<std::string> patterns{"*.ts", ".py", "go"};
  (void)extension_matches_any(patterns, path);
  (void)edit_hint_text(path, payload);
  (void)lookup_touched(payload_member(payload, "impacted_tests"));
  (void)format_verify_entries(payload_member(payload, "dependents_pending"));
  (void)parse_error_items(payload_member(payload, "parse_errors"));
  (void)broken_import_items(payload_member(payload, "broken_imports"));
}

// The transcript reader takes a file: the input, written once per run to a private file.
void read_transcript(std::string_view text) {
  static const fs::path file =
      fs::temp_directory_path() / ("zarn-fuzz-transcript-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
  (void)first_task_text(file);
  fs::remove(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  read_command(input);
  if (const std::optional<Json> payload = json::try_parse(input)) read_payload(*payload);
  read_transcript(input);
  return 0;
}
