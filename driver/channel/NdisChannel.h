// One opened adapter of the NDIS request library, with the request record that
// every query and set on it reuses. Requests are synchronous; at most one is in
// flight per channel.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"
#include "platform/ndis/w32n.h"

class CNdisChannel {
 public:
  // A closed channel.
  CNdisChannel();
  // Opens deviceName at once; the outcome is not reported (use the default
  // constructor and Open when it matters).
  explicit CNdisChannel(const char* deviceName);
  virtual ~CNdisChannel();
  CNdisChannel(const CNdisChannel&) = delete;
  CNdisChannel& operator=(const CNdisChannel&) = delete;

  BOOL Open(const char* deviceName);
  void Close();
  // TRUE: *bytes = bytes written into buffer. FALSE: *bytes = bytes the driver
  // says it needs. *bytes is always written.
  BOOL QueryOid(DWORD oid, void* buffer, DWORD length, DWORD* bytes);
  // Sends the payload; always TRUE (the driver's verdict is not reported).
  // buffer may be null with length 0.
  BOOL SetOid(DWORD oid, void* buffer, DWORD length);

  BOOL IsOpen() const { return m_bOpen == 1; }
  // How many sets got no answer from the driver (failed, the card removed or the
  // handle gone, the driver process out of reach: what the request library's
  // recovery watch takes for a driver that stopped answering), counted since the
  // channel was made. A set the driver answered with a refusal of its value is
  // not counted. The driver's verdict on a set is not reported to its caller; a
  // whole apply compares this count before and after.
  DWORD FailedSets() const { return m_nFailedSets; }
  W32N_HANDLE Handle() const { return m_hAdapter; }

 private:
  DWORD Send(DWORD type, DWORD oid, void* buffer, DWORD length);

  int m_bOpen = 0;
  DWORD m_nFailedSets = 0;
  W32N_HANDLE m_hAdapter = kW32nInvalidHandle;
  OVERLAPPED m_overlapped{};
  std::uint32_t m_hEvent = 0;
  alignas(8) std::uint8_t m_request[kW32nRequestSize] = {};
};
