// Little-endian loads and stores over byte buffers: every payload and record
// exchanged with a driver is little-endian whatever the host, so no host
// integer is ever copied to or from such a buffer as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wc {

inline std::uint16_t LoadLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint64_t LoadLe64(const std::uint8_t* p) {
  return std::uint64_t(LoadLe32(p)) | std::uint64_t(LoadLe32(p + 4)) << 32;
}

inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}
inline void StoreLe64(std::uint8_t* p, std::uint64_t v) {
  StoreLe32(p, std::uint32_t(v));
  StoreLe32(p + 4, std::uint32_t(v >> 32));
}

// The 32-bit field at offset off of a block of n bytes; 0 when it does not fit.
inline std::uint32_t FieldLe32(const std::uint8_t* p, std::size_t n, std::size_t off) {
  return off <= n && n - off >= 4 ? LoadLe32(p + off) : 0;
}

}  // namespace wc
