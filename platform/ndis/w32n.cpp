#include "platform/ndis/w32n.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/ndis/driver.h"
#include "platform/ndis/recovery.h"

namespace {

using wc::ndis::Driver;
using wc::ndis::Status;

// One open adapter. Requests work on a copy of this entry, whose shared_ptr keeps the driver
// object alive even if the adapter is closed meanwhile.
struct Adapter {
  std::shared_ptr<Driver> driver;  // the driver it was opened on, even if another is installed later
  std::intptr_t handle;
  std::string deviceName;
  // The latest request's outcome and the latest query: an adapter closed right
  // after a failure is watched until it answers that query again (recovery.h).
  Status lastStatus = Status::Success;
  bool hasQuery = false;
  std::uint32_t queryOid = 0;
  std::uint32_t queryLength = 0;
};

struct Event {
  bool manualReset;
  bool signalled;
};

// Enough for every channel the program could ever hold open at once.
constexpr std::size_t kMaxEvents = 1024;

struct Library {
  std::mutex mu;
  std::map<W32N_HANDLE, Adapter> adapters;
  W32N_HANDLE nextAdapter = 1;
  std::map<std::uint32_t, Event> events;
  std::uint32_t nextEvent = 1;
  DWORD lastError = ERROR_SUCCESS;
  // Every path ever handed out: callers keep the address they were given.
  std::set<std::string> netCardPaths;
};

Library& lib() {
  static Library* l = new Library;  // lives as long as any caller
  return *l;
}

// Takes the mutex itself, so it must be called without it held: std::mutex cannot be locked twice
// by one thread.
DWORD fail(Library& l, DWORD error, Status st) {
  std::lock_guard lock(l.mu);
  l.lastError = error;
  return DWORD(st);
}

}  // namespace

W32N_HANDLE W32N_OpenAdapterA(const char* deviceName) {
  Library& l = lib();
  if (!deviceName || !*deviceName) {
    std::lock_guard lock(l.mu);
    l.lastError = ERROR_INVALID_PARAMETER;
    return kW32nInvalidHandle;
  }
  auto driver = wc::ndis::currentDriver();
  std::intptr_t h = driver->open(deviceName);
  if (h < 0) {
    // Refused, cut or not answered: the device is probed until it opens, as a
    // device that stopped answering is (recovery.h).
    wc::ndis::recovery::watchOpen(driver, deviceName);
    std::lock_guard lock(l.mu);
    l.lastError = ERROR_FILE_NOT_FOUND;
    return kW32nInvalidHandle;
  }
  wc::ndis::recovery::forget(deviceName);
  wc::ndis::recovery::forgetDriver(driver);
  std::lock_guard lock(l.mu);
  W32N_HANDLE id = l.nextAdapter++;
  Adapter a;
  a.driver = std::move(driver);
  a.handle = h;
  a.deviceName = deviceName;
  l.adapters[id] = std::move(a);
  l.lastError = ERROR_SUCCESS;
  return id;
}

void W32N_CloseAdapter(W32N_HANDLE adapter) {
  Library& l = lib();
  // The entry is moved out under the lock and the driver closed after it is released. A second
  // close of the same handle finds nothing and returns.
  Adapter a;
  {
    std::lock_guard lock(l.mu);
    auto it = l.adapters.find(adapter);
    if (it == l.adapters.end()) return;
    a = std::move(it->second);
    l.adapters.erase(it);
  }
  a.driver->close(a.handle);
  // Without an earlier query there would be nothing to repeat, so such an adapter is not watched.
  if (wc::ndis::recovery::IsSilence(a.lastStatus) && a.hasQuery)
    wc::ndis::recovery::watch(a.driver, a.deviceName, a.queryOid, a.queryLength);
}

DWORD W32N_MakeNdisRequest(W32N_HANDLE adapter, void* request, OVERLAPPED* overlapped, int /*wait*/) {
  Library& l = lib();
  if (!request) return fail(l, ERROR_INVALID_PARAMETER, Status::InvalidData);
  auto* rec = static_cast<std::uint8_t*>(request);

  std::uint32_t type = wc::ndis::record::Type(rec);
  // Checked before the cast below, so only 0 and 1 become a RequestType.
  if (type > kW32nSet) return fail(l, ERROR_INVALID_PARAMETER, Status::InvalidData);
  wc::ndis::Request r;
  r.type = wc::ndis::RequestType(type);
  r.oid = wc::ndis::record::Oid(rec);
  r.length = wc::ndis::record::Length(rec);
  r.buffer = static_cast<std::uint8_t*>(wc::ndis::record::Buffer(rec));
  if (!r.buffer && r.length != 0) return fail(l, ERROR_INVALID_PARAMETER, Status::InvalidData);

  Adapter a;
  bool hasEvent = false;
  {
    // Both handles are checked under one lock and before the driver is called: a bad event handle
    // means the request is not sent, and a bad adapter leaves the event as it was.
    std::lock_guard lock(l.mu);
    auto it = l.adapters.find(adapter);
    if (it == l.adapters.end()) {
      l.lastError = ERROR_INVALID_HANDLE;
      return DWORD(Status::InvalidHandle);
    }
    a = it->second;
    if (overlapped && overlapped->hEvent != 0) {
      auto e = l.events.find(overlapped->hEvent);
      if (e == l.events.end()) {
        l.lastError = ERROR_INVALID_HANDLE;
        return DWORD(Status::InvalidHandle);
      }
      hasEvent = true;
      e->second.signalled = false;  // the request is now outstanding
    }
  }

  // Called without the mutex. If the driver reports 8 bytes for a 6-byte buffer, the record says 6
  // transferred, while the needed count is passed on unchanged.
  Status st = a.driver->request(a.handle, r);
  // Never more than the caller's buffer, whatever the driver claims: callers
  // read that many bytes from it.
  wc::ndis::record::SetCounts(rec, std::min(r.bytesTransferred, r.length), r.bytesNeeded);

  std::lock_guard lock(l.mu);
  // The adapter may have been closed during the request, so it is searched for again. A set
  // updates only the status and leaves the latest query in place.
  if (auto it = l.adapters.find(adapter); it != l.adapters.end()) {
    it->second.lastStatus = st;
    if (r.type == wc::ndis::RequestType::Query) {
      it->second.hasQuery = true;
      it->second.queryOid = r.oid;
      it->second.queryLength = r.length;
    }
  }
  // Signalled on failure too, since the request is over either way. An event closed in the
  // meantime is not recreated.
  if (hasEvent) {
    auto e = l.events.find(overlapped->hEvent);
    if (e != l.events.end()) e->second.signalled = true;
  }
  // The last error only tells success from failure; the exact status is the return value.
  l.lastError = st == Status::Success ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
  return DWORD(st);
}

DWORD W32N_GetLastError() {
  Library& l = lib();
  std::lock_guard lock(l.mu);
  return l.lastError;
}

const char* W32N_GetNetCardRegistryPath() {
  auto driver = wc::ndis::currentDriver();
  std::string path = driver->netCardRegistryPath();
  // Without the path no card's driver key can be found: the driver is asked again.
  if (path.empty()) wc::ndis::recovery::watchDriver(driver);
  Library& l = lib();
  std::lock_guard lock(l.mu);
  return l.netCardPaths.insert(std::move(path)).first->c_str();
}

std::uint32_t W32N_CreateEvent(bool manualReset, bool initialState) {
  Library& l = lib();
  std::lock_guard lock(l.mu);
  // The cap also makes the search below end: at most 1023 numbers are taken, and 0 is skipped
  // because it means no event.
  if (l.events.size() >= kMaxEvents) {
    l.lastError = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  while (l.nextEvent == 0 || l.events.count(l.nextEvent)) ++l.nextEvent;
  std::uint32_t id = l.nextEvent++;
  l.events[id] = Event{manualReset, initialState};
  return id;
}

void W32N_CloseEvent(std::uint32_t event) {
  Library& l = lib();
  std::lock_guard lock(l.mu);
  l.events.erase(event);
}

bool W32N_EventSignalled(std::uint32_t event) {
  Library& l = lib();
  std::lock_guard lock(l.mu);
  auto it = l.events.find(event);
  // Reading does not reset the event, and an unknown handle counts as not signalled.
  return it != l.events.end() && it->second.signalled;
}
