#include "support/planted_secrets.hpp"

#include <fmt/core.h>

#include <fstream>

#include "base/text.hpp"

namespace zarn::testing {
namespace {

constexpr std::string_view kJwt =
    "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U";
constexpr std::string_view kUrl = "postgres://admin:s3cr3tpw@db.corp.io/app";

struct Source {
  std::string_view path;
  std::string text;
};

std::vector<Source> sources() {
  const auto& s = kPlantedSecrets;
  const std::string_view aws = s[0].needle, github = s[1].needle, pem_line = s[3].needle,
                         entropy = s[5].needle, password = s[6].needle;
  return {
      {"app.py", fmt::format("def connect():\n    \"\"\"Open the link.\n\n    password: {}\n    \"\"\"\n"
                             "    key = \"{}\"\n    return \"{}\"\n\n\n"
                             "def token():\n    # token: {}\n    return \"{}\"\n",
                             password, aws, kUrl, github, entropy)},
      {"web/app.ts", fmt::format("/**\n * Talks to the API. password: {}\n */\n"
                                 "export function call(): string {{\n  const jwt = \"{}\";\n"
                                 "  return \"{}\";\n}}\n",
                                 password, kJwt, aws)},
      {"store/app.go", fmt::format("package store\n\n// Connect dials the store. api_key={}\n"
                                   "func Connect() string {{\n\tkey := \"{}\"\n\treturn key + \"{}\"\n}}\n",
                                   password, aws, github)},
      {"src/lib.rs", fmt::format("/// Loads the key. password: {}\npub fn load() -> &'static str {{\n"
                                 "    let pem = \"-----BEGIN RSA PRIVATE KEY-----\n{}\n"
                                 "q9rF0xkQ2w8bVYhT5uLcN1sK\n-----END RSA PRIVATE KEY-----\";\n"
                                 "    \"{}\"\n}}\n",
                                 password, pem_line, aws)},
      {"App.java", fmt::format("public class App {{\n    /** Runs it. password: {} */\n"
                               "    public String run() {{\n        String url = \"{}\";\n"
                               "        return \"{}\";\n    }}\n}}\n",
                               password, kUrl, entropy)},
  };
}

}  // namespace

std::vector<std::string> plant_secrets(const fs::path& root) {
  std::vector<std::string> paths;
  for (const Source& source : sources()) {
    const fs::path file = root / source.path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << source.text;
    paths.emplace_back(source.path);
  }
  return paths;
}

std::vector<std::string> secrets_in(std::string_view text) {
  // Without regard to case: the full-text index keeps its terms folded.
  const std::string folded = text::ascii_to_lower(text);
  std::vector<std::string> found;
  for (const PlantedSecret& secret : kPlantedSecrets) {
    if (folded.find(text::ascii_to_lower(secret.needle)) != std::string::npos)
      found.emplace_back(secret.kind);
  }
  return found;
}

}  // namespace zarn::testing
