#pragma once
// The word lists of the fast gate: openings of small talk, and words whose presence (as a substring of the
// lower-cased task) marks a task as being about code, in English and Italian. Constant data.

#include <array>
#include <string_view>

namespace zarn::prose_compress::llm::preprocess {

// Lower-case prefixes, tested in this order.
inline constexpr std::array<std::string_view, 12> kChitchatPrefixes = {
    "hi ",         "hello",       "thanks",       "thank you",    "what's",     "whats up",
    "who are you", "how are you", "good morning", "good evening", "good night", "bye",
};

// Lower-case substrings, tested in this order; "fn " and "db " keep their space.
inline constexpr std::array<std::string_view, 89> kCodeWords = {
    "fn ",        "function",  "class",      "struct",
    "impl",       "trait",     "interface",  "method",
    "module",     "package",   "import",     "export",
    "test",       "tests",     "bug",        "fix",
    "refactor",   "api",       "auth",       "database",
    "db ",        "cache",     "query",      "schema",
    "route",      "component", "hook",       "service",
    "controller", "model",     "middleware", "migration",
    "endpoint",   "server",    "client",     "file",
    "symbol",     "error",     "crash",      "exception",
    "token",      "jwt",       "session",    "pipeline",
    "handler",    "parser",    "indexer",    "query",
    "config",     "compress",  "skeleton",   "capsule",
    "daemon",     "how",       "where",      "what",
    "explain",    "show",      "find",       "describe",
    "understand", "purpose",   "role",       "responsibility",
    "behavior",   "behaviour", "logic",      "flow",
    "loop",       "lifecycle", "funzione",   "classe",
    "metodo",     "modulo",    "servizio",   "errore",
    "correggi",   "aggiungi",  "rimuovi",    "come",
    "dove",       "spiega",    "spiegare",   "mostra",
    "trova",      "trovare",   "descrivi",   "comportamento",
    "scopo",
};

}  // namespace zarn::prose_compress::llm::preprocess
