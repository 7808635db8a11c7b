#pragma once
// A small repository with one secret of every kind the shield masks planted in Python, TypeScript, Go, Rust
// and Java: in bodies, docstrings and doc comments, in string literals and in comments. Tests index it and
// look for the secrets in everything stored or answered. One thread.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::testing {

namespace fs = std::filesystem;

struct PlantedSecret {
  std::string_view kind;    // as the scan reports it
  std::string_view needle;  // a part of the secret that no mask leaves
};

inline constexpr std::array<PlantedSecret, 7> kPlantedSecrets = {{
    {"aws-key", "AKIAQ2WERTYUIOPASDFG"},
    {"github-token", "ghp_abcdefghijklmnopqrstuvwxyz0123456789"},
    {"jwt", "eyJzdWIiOiIxMjM0NTY3ODkwIn0"},
    {"private-key", "MIIEpAIBAAKCAQEA3Tz2mr7SZiAMfQyuvBjM"},
    {"url-credentials", "s3cr3tpw"},
    {"high-entropy-secret", "Zq8vT3mK9pL2xR7wB4nY6cF1hJ5sD0gA"},
    {"sensitive-value", "hunter2hunter2XY"},
}};

// Writes the source files below `root`; their paths, relative to it.
std::vector<std::string> plant_secrets(const fs::path& root);

// The kinds whose needle `text` holds in any letter case; empty when none.
std::vector<std::string> secrets_in(std::string_view text);

}  // namespace zarn::testing
