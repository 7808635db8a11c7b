#include "platform/digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <mutex>

#include "base/error.hpp"
#include "platform/dynamic_library.hpp"

namespace zarn::platform {
namespace {

constexpr const char* kLibraryName = "libcrypto.so.3";
constexpr size_t kReadBytes = 1 << 16;

struct Crypto {
  DynamicLibrary library;
  decltype(&EVP_MD_CTX_new) ctx_new;
  decltype(&EVP_MD_CTX_free) ctx_free;
  decltype(&EVP_sha256) sha256;
  decltype(&EVP_sha512) sha512;
  decltype(&EVP_DigestInit_ex) init;
  decltype(&EVP_DigestUpdate) update;
  decltype(&EVP_DigestFinal_ex) final;
};

const Crypto& crypto() {
  static std::once_flag once;
  static std::unique_ptr<Crypto> loaded;
  std::call_once(once, [] {
    auto c = std::make_unique<Crypto>(Crypto{.library = DynamicLibrary::open(kLibraryName),
                                             .ctx_new = nullptr,
                                             .ctx_free = nullptr,
                                             .sha256 = nullptr,
                                             .sha512 = nullptr,
                                             .init = nullptr,
                                             .update = nullptr,
                                             .final = nullptr});
    const DynamicLibrary& lib = c->library;
    c->ctx_new = lib.function<EVP_MD_CTX*()>("EVP_MD_CTX_new");
    c->ctx_free = lib.function<void(EVP_MD_CTX*)>("EVP_MD_CTX_free");
    c->sha256 = lib.function<const EVP_MD*()>("EVP_sha256");
    c->sha512 = lib.function<const EVP_MD*()>("EVP_sha512");
    c->init = lib.function<int(EVP_MD_CTX*, const EVP_MD*, ENGINE*)>("EVP_DigestInit_ex");
    c->update = lib.function<int(EVP_MD_CTX*, const void*, size_t)>("EVP_DigestUpdate");
    c->final = lib.function<int(EVP_MD_CTX*, unsigned char*, unsigned int*)>("EVP_DigestFinal_ex");
    loaded = std::move(c);
  });
  return *loaded;
}

}  // namespace

std::string file_digest(const std::filesystem::path& path, DigestKind kind) {
  const Crypto& c = crypto();
  std::unique_ptr<EVP_MD_CTX, decltype(c.ctx_free)> ctx(c.ctx_new(), c.ctx_free);
  if (!ctx || c.init(ctx.get(), kind == DigestKind::sha256 ? c.sha256() : c.sha512(), nullptr) != 1)
    throw Error("libcrypto could not start a digest");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error::format("cannot read {}", path.native());
  std::array<char, kReadBytes> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    if (in.gcount() > 0) c.update(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw Error::format("cannot read {}", path.native());
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (c.final(ctx.get(), digest.data(), &length) != 1) throw Error("libcrypto could not finish a digest");
  return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

}  // namespace zarn::platform
