#include "driver/channel/NdisChannel.h"

#include "platform/ndis/driver.h"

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
    // The adapter is released here because m_bOpen is still 0, so the destructor would not call
    // Close.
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
  wc::ndis::record::Prepare(m_request, type, oid, buffer, length);
  return W32N_MakeNdisRequest(m_hAdapter, m_request, &m_overlapped, 1);
}

BOOL CNdisChannel::QueryOid(DWORD oid, void* buffer, DWORD length, DWORD* bytes) {
  DWORD result = Send(kW32nQuery, oid, buffer, length);
  // The count comes from the record itself, so it must be read before the next Send prepares it
  // again.
  DWORD count = result == 0 ? wc::ndis::record::Transferred(m_request) : wc::ndis::record::Needed(m_request);
  if (bytes) *bytes = count;
  return result == 0 ? TRUE : FALSE;
}

BOOL CNdisChannel::SetOid(DWORD oid, void* buffer, DWORD length) {
  const DWORD result = Send(kW32nSet, oid, buffer, length);
  using wc::ndis::Status;
  switch (static_cast<Status>(result)) {
    case Status::Failure:
    case Status::AdapterRemoved:
    case Status::InvalidHandle:
    case Status::TransportError: ++m_nFailedSets; break;
    default: break;
  }
  return TRUE;
}
