// The cards' reversible key transform: one AES-128 block under a per-card
// secret, so a stored WEP key is never the key bytes and turns back into them
// only on the card that encoded it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wc::sim {

using Block = std::array<std::uint8_t, 16>;

// decode = false encrypts, true decrypts. Returns false when the cipher fails.
bool TransformKeyBlock(const Block& secret, bool decode, const Block& in, Block* out);
// A secret derived from the scenario seed and a card identity (SHA-256, first 16 bytes).
Block DeriveSecret(std::uint64_t seed, const std::string& identity);

}  // namespace wc::sim
