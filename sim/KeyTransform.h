// The cards' reversible key transform: one AES-128 block under a secret, so a
// stored WEP key is never the key bytes. The secret belongs to the user's
// installation (the scenario), not to a card: a profile is kept per user, so the
// same key must give the same stored form on every card the user plugs in. A
// scenario may still give one card a secret of its own.
//
// The cipher comes from the system's crypto library, loaded on the first
// transform: a run that never transforms a key never loads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wc::sim {

using Block = std::array<std::uint8_t, 16>;

// decode = false encrypts, true decrypts. Returns false when the cipher fails or
// the crypto library cannot be loaded.
bool TransformKeyBlock(const Block& secret, bool decode, const Block& in, Block* out);
// The installation's secret derived from the scenario seed (SHA-256, first 16
// bytes); all zero when the crypto library cannot be loaded.
Block DeriveSecret(std::uint64_t seed);

// True once the crypto library has been loaded into this process.
bool CryptoLibraryLoaded();

}  // namespace wc::sim
