#pragma once
// The fixed name tables of the workspace walk and the per-file sync: what is never indexed, what is counted
// as known but unparsed, and which folders are backups to leave alone. Tables only; any thread.

#include <string_view>

namespace zarn::indexer::incremental {

// Sought, byte-exact, in "/" and the root-relative path: dependencies, tool state, and the build output that
// no source package is named for. Folders named like build output are `utils::BuildFolders`' question.
inline constexpr std::string_view SKIP_PATH_SEGMENTS[] = {
    "/.zarn/",       "/node_modules/", "/.git/",
    "/venv/",        "/.venv/",        "/site-packages/",
    "/__pycache__/", "/.tox/",         "/dist/",
    "/.next/",       "/.gradle/",      "/.m2/",
    "/bin/Debug/",   "/bin/Release/",  "/vendor/",
    "/Pods/",        "/DerivedData/",  "/.expo/",
    "/.nyc_output/", "/test-results/", "/playwright-report/"};
// Lower-case extensions of files we recognise but cannot parse; "exs_" is meant, not "exs".
inline constexpr std::string_view UNPARSED_EXTENSIONS[] = {
    "xaml", "csproj", "vbproj", "fsproj", "props", "targets", "vb",         "tt",       "ttinclude", "aspx",
    "ascx", "ashx",   "asmx",   "jsp",    "jspx",  "gsp",     "ftl",        "vm",       "erb",       "haml",
    "slim", "twig",   "jinja",  "j2",     "mako",  "hbs",     "handlebars", "mustache", "ejs",       "pug",
    "jade", "njk",    "pl",     "pm",     "tcl",   "cob",     "cbl",        "pas",      "for",       "f90",
    "f95",  "ada",    "adb",    "vhd",    "vhdl",  "sv",      "verilog",    "asm",      "s",         "nim",
    "cr",   "d",      "v",      "erl",    "hrl",   "exs_",    "purs",       "elm",      "res"};
// Folders whose unparsable files are not counted either; the walk does not enter them.
inline constexpr std::string_view UNPARSED_SKIP_SEGMENTS[] = {"/node_modules/", "/.git/", "/bin/Debug/",
                                                              "/bin/Release/", "/dist/"};
// Folders of coding agents and editors, whose backup copies are pruned.
inline constexpr std::string_view AGENT_FOLDER_NAMES[] = {".claude", ".codex",    ".cursor",   ".vscode",
                                                          ".gemini", ".windsurf", ".opencode", ".kilo",
                                                          ".kiro",   ".zarn",     ".continue", ".aider"};
// What follows an agent folder's name in a backup copy of it.
inline constexpr std::string_view AGENT_BACKUP_MARKS[] = {".", "-backup", "-bak", "-old"};
// Lower-case endings of backup folders.
inline constexpr std::string_view BACKUP_FOLDER_SUFFIXES[] = {".bak", ".backup", ".orig"};
// Lower-case endings of minified and bundled web assets.
inline constexpr std::string_view MINIFIED_SUFFIXES[] = {".min.js",  "-min.js",  ".min.mjs",
                                                         ".min.cjs", ".min.css", ".bundle.js"};

}  // namespace zarn::indexer::incremental
