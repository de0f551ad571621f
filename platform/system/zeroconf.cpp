/*
 * Turns the registry's interface list into strings and back. Reads go through readRaw and
 * DecodeMultiString; a change decodes the list, edits it and writes the whole of it back through
 * EncodeMultiString. Nothing is cached here, so each query asks the store again, and a list that
 * cannot be read counts as empty.
 */
#include "platform/system/zeroconf.h"

#include <algorithm>

#include "platform/base/strutil.h"
#include "platform/registry/registry.h"

namespace wc::sys {
namespace {

using namespace wc::reg;

// Drops one matched outer pair: "{ab}" becomes "ab", while "{ab" stays as it is.
std::string stripBraces(const std::string& g) {
  if (g.size() >= 2 && g.front() == '{' && g.back() == '}') return g.substr(1, g.size() - 2);
  return g;
}

// Reads the raw bytes of a value; false when the key or value is missing or of another type.
bool readRaw(const char* name, DWORD wantType, std::string* out) {
  // One consistent read of the store for the open, the size probe and the read.
  Transaction tx(HKEY_LOCAL_MACHINE, true);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kZeroConfKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = false;
  LONG probe = RegQueryValueEx(key, name, &type, nullptr, &size);
  if ((probe == ERROR_SUCCESS || probe == ERROR_MORE_DATA) && type == wantType) {
    std::string buf(size, '\0');
    // An empty value has no bytes to fetch, so it succeeds with an empty string and skips the
    // second read.
    if (size == 0 ||
        RegQueryValueEx(key, name, &type, reinterpret_cast<BYTE*>(buf.data()), &size) == ERROR_SUCCESS) {
      // The second read may report another size; the smaller of the two keeps the result within
      // the bytes fetched.
      buf.resize(std::min<std::size_t>(size, buf.size()));
      *out = std::move(buf);
      ok = true;
    }
  }
  RegCloseKey(key);
  return ok;
}

bool writeRaw(const char* name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kZeroConfKey, KEY_ALL_ACCESS, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueEx(key, name, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

std::vector<std::string> DecodeMultiString(const std::string& data) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\0', pos);
    // Data that lacks its final NUL still yields its last string.
    if (end == std::string::npos) end = data.size();
    if (end == pos) break;  // the empty string ends the list
    out.push_back(data.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

std::string EncodeMultiString(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) {
    // An empty item would be a lone NUL, which the decoder takes as the end, losing the items
    // after it.
    if (s.empty()) continue;
    out += s;
    out += '\0';
  }
  // The list {"a", "b"} takes five bytes, "a\0b\0\0"; an empty list is a single NUL.
  out += '\0';
  return out;
}

bool ZeroConfigActive() {
  DWORD v = 0;
  return ReadDword(HKEY_LOCAL_MACHINE, kZeroConfKey, kZeroConfActiveValue, &v) == ERROR_SUCCESS && v != 0;
}

bool SetZeroConfigActive(bool active) {
  return WriteDword(HKEY_LOCAL_MACHINE, kZeroConfKey, kZeroConfActiveValue, active ? 1 : 0) == ERROR_SUCCESS;
}

std::vector<std::string> ZeroConfigManagedInterfaces() {
  std::string raw;
  if (!readRaw(kZeroConfManagedValue, REG_MULTI_SZ, &raw)) return {};
  return DecodeMultiString(raw);
}

bool ZeroConfigManages(const std::string& guid) {
  std::string g = stripBraces(guid);
  if (g.empty()) return false;
  for (const auto& m : ZeroConfigManagedInterfaces())
    if (EqualsNoCase(stripBraces(m), g)) return true;
  return false;
}

bool SetZeroConfigManaged(const std::string& guid, bool managed) {
  std::string g = stripBraces(guid);
  // A NUL inside the name would split it into two entries when the list is decoded.
  if (g.empty() || g.find('\0') != std::string::npos) return false;
  auto list = ZeroConfigManagedInterfaces();
  auto same = [&](const std::string& m) { return EqualsNoCase(stripBraces(m), g); };
  bool listed = std::any_of(list.begin(), list.end(), same);
  if (listed == managed) return true;  // already so; keep the list as it is
  if (managed)
    list.push_back(g);
  else
    list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
  return writeRaw(kZeroConfManagedValue, REG_MULTI_SZ, EncodeMultiString(list));
}

}  // namespace wc::sys
