#pragma once
// SHA-256 and SHA-512 of files, to check downloads against the digests their publishers announce. libcrypto
// is loaded on first use, by the commands that download, and by no other. Any thread may call.

#include <filesystem>
#include <string>

namespace zarn::platform {

enum class DigestKind : unsigned char { sha256, sha512 };

// The raw digest bytes of the file's content, read in pieces. Throws `Error` when the file cannot be read
// or libcrypto cannot be loaded.
std::string file_digest(const std::filesystem::path& path, DigestKind kind);

}  // namespace zarn::platform
