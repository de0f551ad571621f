// libFuzzer target: the NetworkManager property texts the driver parses (an
// address, a version) and the key transform's round trip. First byte: which.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nmdriver/KeyCipher.h"
#include "nmdriver/NmValues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      // A parsed address formats back to the same address.
      if (auto mac = wc::nm::ParseMac(text)) {
        if (wc::nm::ParseMac(wc::nm::FormatMac(*mac)) != mac) std::abort();
        if (text.size() != 17) std::abort();
      }
      break;
    case 1:
      if (auto v = wc::nm::VersionFromText(text)) {
        if (text.empty() || text[0] < '0' || text[0] > '9') std::abort();
        (void)*v;
      }
      break;
    default: {
      if (size < 33) return 0;
      wc::nm::KeyBlock secret{}, block{};
      for (std::size_t i = 0; i < 16; ++i) {
        secret[i] = data[1 + i];
        block[i] = data[17 + i];
      }
      const auto encoded = wc::nm::TransformKeyBlock(secret, false, block);
      if (wc::nm::TransformKeyBlock(secret, true, encoded) != block) std::abort();
      break;
    }
  }
  return 0;
}
