// Scan lists as a driver hands them over, built byte by byte for the Site Survey
// tests and benchmarks (the layout the simulated driver writes: 112-byte records).
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "driver/WlanRecords.h"

namespace wc::test {

struct ScanRecord {
  std::array<BYTE, 6> bssid{0x00, 0x0F, 0x66, 0xA1, 0x10, 0x01};
  std::string ssid = "home";  // octets; more than 32 are cut at 32
  DWORD privacy = 0;
  LONG rssi = -60;
  DWORD khz = 2437000;
  DWORD mode = 1;
  std::vector<BYTE> rates{0x82, 0x84, 0x0B, 0x16};
  DWORD length = 112;  // the record's own length field
  DWORD bytes = 112;   // bytes the record takes in the list
};

inline void AppendRecord(std::vector<BYTE>& out, const ScanRecord& r) {
  std::vector<BYTE> e(r.bytes, 0);
  auto put = [&](std::size_t off, DWORD v) {
    if (off + 4 <= e.size()) wc::drv::StoreLe32(e.data() + off, v);
  };
  put(0, r.length);
  if (e.size() >= 10) std::memcpy(e.data() + 4, r.bssid.data(), 6);
  const std::size_t n = std::min<std::size_t>(r.ssid.size(), 32);
  put(12, DWORD(n));
  if (e.size() >= 16 + n) std::memcpy(e.data() + 16, r.ssid.data(), n);
  put(48, r.privacy);
  put(52, DWORD(r.rssi));
  put(60, 32);
  put(64, 100);
  put(72, r.khz);
  put(92, r.mode);
  for (std::size_t i = 0; i < r.rates.size() && i < 12 && 96 + i < e.size(); ++i) e[96 + i] = r.rates[i];
  out.insert(out.end(), e.begin(), e.end());
}

// A list: the count (default: the number of records), then the records.
inline std::vector<BYTE> ScanList(const std::vector<ScanRecord>& records, long count = -1) {
  std::vector<BYTE> out(4, 0);
  wc::drv::StoreLe32(out.data(), DWORD(count < 0 ? records.size() : std::size_t(count)));
  for (const ScanRecord& r : records) AppendRecord(out, r);
  return out;
}

// n distinct networks on the 2.4 GHz channels.
inline std::vector<ScanRecord> Networks(int n) {
  std::vector<ScanRecord> out;
  for (int i = 0; i < n; ++i) {
    ScanRecord r;
    r.bssid = {0x00, 0x13, 0x10, BYTE(i >> 16), BYTE(i >> 8), BYTE(i)};
    r.ssid = "net-" + std::to_string(i);
    r.khz = wc::drv::ChannelFrequency(1 + i % 13);
    r.rssi = -40 - i % 50;
    r.privacy = i % 3 == 0;
    r.rates = {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
    out.push_back(r);
  }
  return out;
}

}  // namespace wc::test
