#include "driver/channel/NdisChannel.h"

#include <cstring>

namespace {
void Put32(std::uint8_t* record, std::size_t offset, std::uint32_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}
std::uint32_t Get32(const std::uint8_t* record, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}
}  // namespace

CNdisChannel::CNdisChannel() = default;

CNdisChannel::CNdisChannel(const char* deviceName) { Open(deviceName); }

CNdisChannel::~CNdisChannel() {
  if (m_bOpen == 1) Close();
}

BOOL CNdisChannel::Open(const char* deviceName) {
  // The adapter and event held so far would be lost, and a refused open would
  // leave the channel flagged open without a handle.
  if (m_bOpen == 1) Close();
  m_hAdapter = W32N_OpenAdapterA(deviceName);
  if (m_hAdapter == kW32nInvalidHandle) {
    W32N_GetLastError();
    return FALSE;
  }
  m_overlapped = OVERLAPPED{};
  m_hEvent = W32N_CreateEvent(true, false);
  m_overlapped.hEvent = m_hEvent;
  if (m_hEvent == 0) {
    W32N_CloseAdapter(m_hAdapter);
    m_hAdapter = kW32nInvalidHandle;
    return FALSE;
  }
  m_bOpen = 1;
  return TRUE;
}

void CNdisChannel::Close() {
  W32N_CloseEvent(m_hEvent);
  m_hEvent = 0;
  m_overlapped.hEvent = 0;
  W32N_CloseAdapter(m_hAdapter);
  m_hAdapter = kW32nInvalidHandle;
  m_bOpen = 0;
}

DWORD CNdisChannel::Send(DWORD type, DWORD oid, void* buffer, DWORD length) {
  auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
  Put32(m_request, kW32nOffType, type);
  Put32(m_request, kW32nOffOid, oid);
  Put32(m_request, kW32nOffBuffer, static_cast<std::uint32_t>(address));
  Put32(m_request, kW32nOffBufferHigh, static_cast<std::uint32_t>(address >> 32));
  Put32(m_request, kW32nOffLength, length);
  // Counts of an earlier request must never be taken for this one's.
  Put32(m_request, kW32nOffTransferred, 0);
  Put32(m_request, kW32nOffNeeded, 0);
  return W32N_MakeNdisRequest(m_hAdapter, m_request, &m_overlapped, 1);
}

BOOL CNdisChannel::QueryOid(DWORD oid, void* buffer, DWORD length, DWORD* bytes) {
  DWORD result = Send(0, oid, buffer, length);
  DWORD count = Get32(m_request, result == 0 ? kW32nOffTransferred : kW32nOffNeeded);
  if (bytes) *bytes = count;
  return result == 0 ? TRUE : FALSE;
}

BOOL CNdisChannel::SetOid(DWORD oid, void* buffer, DWORD length) {
  Send(1, oid, buffer, length);
  return TRUE;
}
