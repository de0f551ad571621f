#include "sim/KeyTransform.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace wc::sim {

bool TransformKeyBlock(const Block& secret, bool decode, const Block& in, Block* out) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, secret.data(), nullptr, decode ? 0 : 1) != 1)
    return false;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int len = 0;
  if (EVP_CipherUpdate(ctx.get(), out->data(), &len, in.data(), static_cast<int>(in.size())) != 1 || len != 16)
    return false;
  int tail = 0;
  return EVP_CipherFinal_ex(ctx.get(), out->data() + len, &tail) == 1 && tail == 0;
}

Block DeriveSecret(std::uint64_t seed, const std::string& identity) {
  std::string material = "wcsim-key-secret:" + std::to_string(seed) + ":" + identity;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  Block b{};
  if (EVP_Digest(material.data(), material.size(), digest, &n, EVP_sha256(), nullptr) == 1 && n >= 16)
    for (std::size_t i = 0; i < 16; ++i) b[i] = digest[i];
  return b;
}

}  // namespace wc::sim
