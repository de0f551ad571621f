// The NDIS request library: opens an adapter by device name and carries
// query/set requests for OIDs to its driver, synchronously.
//
// Request record (556 bytes, handed to W32N_MakeNdisRequest); all fields 32-bit
// little-endian:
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

#include <cstdint>

#include "platform/base/wintypes.h"

constexpr std::size_t kW32nRequestSize = 556;
constexpr std::size_t kW32nOffType = 20;
constexpr std::size_t kW32nOffOid = 24;
constexpr std::size_t kW32nOffBuffer = 28;
constexpr std::size_t kW32nOffLength = 32;
constexpr std::size_t kW32nOffTransferred = 36;
constexpr std::size_t kW32nOffNeeded = 40;
constexpr std::size_t kW32nOffBufferHigh = 44;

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
