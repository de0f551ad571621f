// The NDIS request library: opens an adapter by device name and carries
// query/set requests for OIDs to its driver, synchronously.
//
// Request record (556 bytes, handed to W32N_MakeNdisRequest); all fields 32-bit
// little-endian, read and written only through the accessors below:
//   0-19   reserved for the library
//   20     request type: 0 query, 1 set
//   24     OID
//   28     information buffer address, low 32 bits
//   32     information buffer length
//   36     bytes transferred (query) / bytes read (set)
//   40     bytes needed
//   44     information buffer address, high 32 bits (64-bit hosts)
//   48-555 unused
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/bytes.h"
#include "platform/base/wintypes.h"

constexpr std::size_t kW32nRequestSize = 556;
constexpr std::size_t kW32nOffType = 20;
constexpr std::size_t kW32nOffOid = 24;
constexpr std::size_t kW32nOffBuffer = 28;
constexpr std::size_t kW32nOffLength = 32;
constexpr std::size_t kW32nOffTransferred = 36;
constexpr std::size_t kW32nOffNeeded = 40;
constexpr std::size_t kW32nOffBufferHigh = 44;

// Request types of the record's type field.
constexpr std::uint32_t kW32nQuery = 0;
constexpr std::uint32_t kW32nSet = 1;

// Accessors of the request record's fields (rec points at kW32nRequestSize bytes).
namespace wc::ndis::record {
inline std::uint32_t Type(const std::uint8_t* rec) { return wc::LoadLe32(rec + kW32nOffType); }
inline std::uint32_t Oid(const std::uint8_t* rec) { return wc::LoadLe32(rec + kW32nOffOid); }
inline std::uint32_t Length(const std::uint8_t* rec) { return wc::LoadLe32(rec + kW32nOffLength); }
inline std::uint32_t Transferred(const std::uint8_t* rec) { return wc::LoadLe32(rec + kW32nOffTransferred); }
inline std::uint32_t Needed(const std::uint8_t* rec) { return wc::LoadLe32(rec + kW32nOffNeeded); }
// The buffer address from its two halves; the high half only counts on 64-bit hosts.
inline void* Buffer(const std::uint8_t* rec) {
  std::uint64_t address = wc::LoadLe32(rec + kW32nOffBuffer);
  if constexpr (sizeof(void*) > 4) address |= std::uint64_t(wc::LoadLe32(rec + kW32nOffBufferHigh)) << 32;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}

inline void SetType(std::uint8_t* rec, std::uint32_t type) { wc::StoreLe32(rec + kW32nOffType, type); }
inline void SetOid(std::uint8_t* rec, std::uint32_t oid) { wc::StoreLe32(rec + kW32nOffOid, oid); }
inline void SetLength(std::uint8_t* rec, std::uint32_t length) { wc::StoreLe32(rec + kW32nOffLength, length); }
inline void SetBuffer(std::uint8_t* rec, const void* buffer) {
  auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
  wc::StoreLe32(rec + kW32nOffBuffer, std::uint32_t(address));
  wc::StoreLe32(rec + kW32nOffBufferHigh, std::uint32_t(address >> 32));
}
// The two counts the library writes back.
inline void SetCounts(std::uint8_t* rec, std::uint32_t transferred, std::uint32_t needed) {
  wc::StoreLe32(rec + kW32nOffTransferred, transferred);
  wc::StoreLe32(rec + kW32nOffNeeded, needed);
}
// One request: type, OID, buffer and length, with both counts cleared so that an
// earlier request's counts are never taken for this one's. Other bytes are left.
inline void Prepare(std::uint8_t* rec, std::uint32_t type, std::uint32_t oid, const void* buffer,
                    std::uint32_t length) {
  SetType(rec, type);
  SetOid(rec, oid);
  SetBuffer(rec, buffer);
  SetLength(rec, length);
  SetCounts(rec, 0, 0);
}
}  // namespace wc::ndis::record

// 20-byte overlapped record whose event the library waits on.
struct OVERLAPPED {
  std::uint32_t Internal = 0;
  std::uint32_t InternalHigh = 0;
  std::uint32_t Offset = 0;
  std::uint32_t OffsetHigh = 0;
  std::uint32_t hEvent = 0;  // an event handle of the library's event table (0 = none)
};

using W32N_HANDLE = std::intptr_t;
constexpr W32N_HANDLE kW32nInvalidHandle = -1;

W32N_HANDLE W32N_OpenAdapterA(const char* deviceName);
void W32N_CloseAdapter(W32N_HANDLE adapter);
// Returns 0 when the driver completed the request (count fields filled in),
// otherwise a non-zero wc::ndis::Status value. A record with an unknown type,
// or a null buffer with a non-zero length, fails without reaching the driver.
DWORD W32N_MakeNdisRequest(W32N_HANDLE adapter, void* request, OVERLAPPED* overlapped, int wait);
// Error code of the latest failure (ERROR_FILE_NOT_FOUND after a refused open).
DWORD W32N_GetLastError();
// Registry path below HKEY_LOCAL_MACHINE of the network-adapter class key, no trailing backslash.
const char* W32N_GetNetCardRegistryPath();

// Events for the overlapped record (manual reset, unnamed); 0 on failure.
std::uint32_t W32N_CreateEvent(bool manualReset, bool initialState);
void W32N_CloseEvent(std::uint32_t event);
// True once a request waited on with this event has completed.
bool W32N_EventSignalled(std::uint32_t event);
