// The card's own stored form of a WEP key, asked over the driver socket.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ndis/socketdriver.h"

namespace e2e {

// Sends the key through the card's key transform (0xFFA0C507) on the opened
// adapter and gives its 16-byte answer as 32 lower-case hexadecimal digits.
inline void StoredKeyForm(wc::ndis::SocketDriver& client, std::intptr_t h, const std::vector<std::uint8_t>& key,
                          std::string* stored) {
  ASSERT_LE(key.size(), 16u);
  std::uint8_t block[17] = {};
  std::copy(key.begin(), key.end(), block);
  wc::ndis::Request set;
  set.type = wc::ndis::RequestType::Set;
  set.oid = 0xFFA0C507;
  set.buffer = block;
  set.length = 17;
  ASSERT_EQ(client.request(h, set), wc::ndis::Status::Success);
  wc::ndis::Request query;
  query.oid = 0xFFA0C507;
  query.buffer = block;
  query.length = 17;
  ASSERT_EQ(client.request(h, query), wc::ndis::Status::Success);
  stored->clear();
  for (int i = 0; i < 16; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", block[i]);
    *stored += hex;
  }
}

}  // namespace e2e
