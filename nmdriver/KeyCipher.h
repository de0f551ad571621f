// The key transform of cards run by NetworkManager: the program stores WEP keys
// only in the form the card's driver gives them (the key-transform request), so
// this driver keeps a reversible transform of its own. A 16-byte block goes
// through a four-round Feistel network whose round function is HMAC-SHA-256
// under the user's secret: the same key gives the same stored form on every card
// of the user's, and none without the secret.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace wc::nm {

using KeyBlock = std::array<std::uint8_t, 16>;

// decode = false encodes, true turns an encoded block back.
KeyBlock TransformKeyBlock(const KeyBlock& secret, bool decode, const KeyBlock& in);

// The user's secret: 16 random bytes in a file of the user's own (mode 0600),
// made on first use. nullopt when the file cannot be made or read, or is not a
// plain 16-byte file of this user's.
std::optional<KeyBlock> LoadOrCreateKeySecret(const std::string& path);

// Where the secret lives: beside the per-user settings store.
std::string KeySecretPath();

}  // namespace wc::nm
