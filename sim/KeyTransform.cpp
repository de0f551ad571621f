/*
 * Encrypts or decrypts one 16-byte block with AES-128 and derives a 16-byte secret from a seed
 * with SHA-256. The crypto library is opened at run time instead of being linked. The first
 * transform or derivation loads it and looks up its functions; later calls reuse that result, and
 * asking whether it is loaded does not load it.
 */
#include "sim/KeyTransform.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <atomic>
#include <memory>
#include <string>

namespace wc::sim {

namespace {

// Two steps, because # takes its argument unexpanded: with major version 3, WC_STR gives "3",
// while WC_STR2 alone would give the macro's name.
#define WC_STR2(x) #x
#define WC_STR(x) WC_STR2(x)
#if defined(OPENSSL_VERSION_MAJOR) && OPENSSL_VERSION_MAJOR >= 3
constexpr const char* kCryptoLibrary = "libcrypto.so." WC_STR(OPENSSL_VERSION_MAJOR);
#else
constexpr const char* kCryptoLibrary = "libcrypto.so.1.1";
#endif

// The few entry points of the crypto library the transform uses, found by name.
struct Crypto {
  decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
  decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
  decltype(&EVP_CipherInit_ex) cipherInit = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
  decltype(&EVP_CipherUpdate) cipherUpdate = nullptr;
  decltype(&EVP_CipherFinal_ex) cipherFinal = nullptr;
  decltype(&EVP_aes_128_ecb) aes128Ecb = nullptr;
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  // True only when all nine functions were found; test it before calling through a pointer.
  bool ok = false;
};

std::atomic<bool> g_loaded{false};

template <typename Fn>
bool Find(void* lib, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(::dlsym(lib, name));
  return *out != nullptr;
}

Crypto Load() {
  Crypto c;
  void* lib = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) lib = ::dlopen("libcrypto.so", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return c;
  g_loaded = true;
  // Kept loaded for the rest of the process: keys are transformed again and again.
  c.ok = Find(lib, "EVP_CIPHER_CTX_new", &c.ctxNew) && Find(lib, "EVP_CIPHER_CTX_free", &c.ctxFree) &&
         Find(lib, "EVP_CipherInit_ex", &c.cipherInit) && Find(lib, "EVP_CIPHER_CTX_set_padding", &c.setPadding) &&
         Find(lib, "EVP_CipherUpdate", &c.cipherUpdate) && Find(lib, "EVP_CipherFinal_ex", &c.cipherFinal) &&
         Find(lib, "EVP_aes_128_ecb", &c.aes128Ecb) && Find(lib, "EVP_Digest", &c.digest) &&
         Find(lib, "EVP_sha256", &c.sha256);
  return c;
}

// The static is initialised once, even with several threads; a failed load is kept too and not
// tried again.
const Crypto& Lib() {
  static const Crypto c = Load();
  return c;
}

}  // namespace

bool CryptoLibraryLoaded() { return g_loaded; }

bool TransformKeyBlock(const Block& secret, bool decode, const Block& in, Block* out) {
  const Crypto& c = Lib();
  if (!c.ok) return false;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(c.ctxFree)> ctx(c.ctxNew(), c.ctxFree);
  if (!ctx) return false;
  if (c.cipherInit(ctx.get(), c.aes128Ecb(), nullptr, secret.data(), nullptr, decode ? 0 : 1) != 1) return false;
  // Padding would add a second block when encrypting and hold the block back when decrypting.
  // Without it, the update gives 16 bytes and the final call none, as checked below.
  c.setPadding(ctx.get(), 0);
  int len = 0;
  if (c.cipherUpdate(ctx.get(), out->data(), &len, in.data(), static_cast<int>(in.size())) != 1 || len != 16)
    return false;
  int tail = 0;
  return c.cipherFinal(ctx.get(), out->data() + len, &tail) == 1 && tail == 0;
}

// The seed is appended in decimal to a fixed text, so an equal seed gives an equal digest; the
// first 16 of its 32 bytes are kept.
Block DeriveSecret(std::uint64_t seed) {
  Block b{};
  const Crypto& c = Lib();
  if (!c.ok) return b;
  std::string material = "wcsim-key-secret:" + std::to_string(seed);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (c.digest(material.data(), material.size(), digest, &n, c.sha256(), nullptr) == 1 && n >= 16)
    for (std::size_t i = 0; i < 16; ++i) b[i] = digest[i];
  return b;
}

}  // namespace wc::sim
