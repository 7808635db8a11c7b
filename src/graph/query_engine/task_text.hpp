#pragma once
// Agents often hand over a whole issue report as the task: a title, template sections, logs, stack traces
// and code fences. Ranking on all of it drowns the subject, so the ranked search first reduces such a text
// to its headline, and reads the question and the number of questions it asks. Pure functions of their
// text (`headline` also reads `ZARN_HEADLINE`); any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::graph::query_engine {

// The trimmed first line of an issue-shaped text, as a view into it: the body must look like a report
// (a template heading, 200 bytes or more, a traceback or a code fence) and the title like a subject.
std::optional<std::string_view> extract_headline(std::string_view text);

// The headline when there is one, else the text itself. `ZARN_HEADLINE=0` (exactly) turns the reduction off;
// the variable is read on every call.
std::string_view headline(std::string_view text);

// Between the first and the second straight double quote; nothing with fewer than two.
std::optional<std::string_view> extract_quoted(std::string_view text);

// Lower-case alphanumeric runs joined by single spaces, without a leading "q<digits>:" number.
std::string normalize_question(std::string_view text);

// The different questions of four words or more that end in "?".
size_t count_distinct_questions(std::string_view text);

}  // namespace zarn::graph::query_engine
