#include "profiles/AclStore.h"

#include <algorithm>
#include <set>

#include "driver/WlanAdapter.h"
#include "platform/base/bytes.h"
#include "platform/base/strutil.h"
#include "platform/registry/registry.h"
#include "profiles/ProfileStore.h"
#include "res/messages.h"

namespace wc::acl {

namespace reg = wc::reg;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ValidList(const std::string& list) { return list == kAcceptList || list == kDenyList; }

std::string ListKey(const std::string& list) { return std::string(wc::profiles::kAccessControlRoot) + "\\" + list; }

std::string FailureText(reg::HKEY root, LONG error) {
  return reg::HiveFile(root) + ": " + reg::ErrorText(error);
}

// The names of the entry keys below a list's key, in the store's order.
LONG EntryNames(const std::string& listKey, std::vector<std::string>* names) {
  reg::HKEY key = nullptr;
  LONG rc = reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, listKey.c_str(), 0, reg::KEY_READ, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;  // no list stored: an empty one
  if (rc != ERROR_SUCCESS) return rc;
  for (DWORD i = 0;; ++i) {
    char name[261] = {};
    DWORD len = sizeof name;
    rc = reg::RegEnumKeyEx(key, i, name, &len);
    if (rc == ERROR_NO_MORE_ITEMS) {
      rc = ERROR_SUCCESS;
      break;
    }
    if (rc != ERROR_SUCCESS) break;
    names->emplace_back(name, len);
  }
  reg::RegCloseKey(key);
  return rc;
}

}  // namespace

bool ParamIsSet(const std::string& value) { return !value.empty() && value != "0"; }

bool DefaultIsDeny(const std::string& value, bool enabled) { return value.empty() ? enabled : value != "0"; }

std::string MacText(const wc::drv::MacAddress& m) {
  return wc::Format("%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
}

std::string StoredMacText(const wc::drv::MacAddress& m) {
  return wc::Format("%02x%02x%02x%02x%02x%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
}

bool ParseStoredMac(const std::string& text, wc::drv::MacAddress* mac) {
  const bool dashed = text.size() == 17;
  if (!dashed && text.size() != 12) return false;
  const std::size_t step = dashed ? 3 : 2;
  wc::drv::MacAddress m{};
  for (std::size_t i = 0; i < 6; ++i) {
    const int hi = HexValue(text[step * i]), lo = HexValue(text[step * i + 1]);
    if (hi < 0 || lo < 0 || (dashed && i < 5 && text[step * i + 2] != '-')) return false;
    m[i] = static_cast<BYTE>(hi * 16 + lo);
  }
  const bool zero = std::all_of(m.begin(), m.end(), [](BYTE b) { return b == 0x00; });
  const bool broadcast = std::all_of(m.begin(), m.end(), [](BYTE b) { return b == 0xFF; });
  if (zero || broadcast) return false;
  if (mac) *mac = m;
  return true;
}

std::string EntryName(int i) { return wc::Format("%04d", i); }

WLAN_ACCESS_LIST StoredList::Addresses() const {
  WLAN_ACCESS_LIST list;
  for (const StoredEntry& e : entries) {
    if (!e.readable) continue;
    if (list.Count >= WLAN_ACCESS_LIST::kMax) break;
    list.Entry[list.Count++] = e.mac;
  }
  return list;
}

int StoredList::LeftOut() const {
  int readable = 0;
  for (const StoredEntry& e : entries) readable += e.readable;
  return static_cast<int>(entries.size()) - std::min(readable, static_cast<int>(WLAN_ACCESS_LIST::kMax));
}

StoredList LoadList(const std::string& list) {
  StoredList out;
  if (!ValidList(list)) return out;
  const std::string listKey = ListKey(list);
  // A read snapshot: one look at the store for the whole list.
  reg::Transaction snapshot(reg::HKEY_CURRENT_USER, true);
  std::vector<std::string> names;
  LONG rc = snapshot.status();
  if (rc == ERROR_SUCCESS) rc = EntryNames(listKey, &names);
  for (const std::string& name : names) {
    if (rc != ERROR_SUCCESS) break;
    StoredEntry e;
    e.name = name;
    const LONG read = reg::ReadString(reg::HKEY_CURRENT_USER, listKey + "\\" + name, "Mac Address", &e.text);
    // A missing value or one of another type is an entry without an address; a
    // store that cannot be read is a failure of the whole list.
    if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND && read != ERROR_INVALID_DATA) rc = read;
    if (read != ERROR_SUCCESS) e.text.clear();
    e.readable = ParseStoredMac(e.text, &e.mac);
    out.entries.push_back(std::move(e));
  }
  if (rc != ERROR_SUCCESS) {
    out.entries.clear();
    out.error = rc;
    out.failure = FailureText(reg::HKEY_CURRENT_USER, rc);
  }
  return out;
}

LONG SaveList(const std::string& list, const WLAN_ACCESS_LIST& addresses, const std::vector<std::string>& keep,
              bool trim, std::string* failure) {
  auto fail = [&](LONG rc) {
    if (failure) *failure = FailureText(reg::HKEY_CURRENT_USER, rc);
    return rc;
  };
  if (!ValidList(list)) return fail(ERROR_INVALID_PARAMETER);
  const std::string listKey = ListKey(list);
  reg::Transaction tx(reg::HKEY_CURRENT_USER);
  if (tx.status() != ERROR_SUCCESS) return fail(tx.status());
  std::vector<std::string> texts;
  const DWORD count = std::min<DWORD>(addresses.Count, WLAN_ACCESS_LIST::kMax);
  for (DWORD i = 0; i < count; ++i) texts.push_back(StoredMacText(addresses.Entry[i]));
  texts.insert(texts.end(), keep.begin(), keep.end());
  std::set<std::string> written;
  reg::HKEY listHandle = nullptr;
  if (LONG rc = reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, listKey.c_str(), reg::KEY_ALL_ACCESS, &listHandle, nullptr);
      rc != ERROR_SUCCESS)
    return fail(rc);
  LONG rc = ERROR_SUCCESS;
  for (std::size_t i = 0; i < texts.size() && rc == ERROR_SUCCESS; ++i) {
    const std::string name = EntryName(static_cast<int>(i));
    reg::HKEY entry = nullptr;
    rc = reg::RegCreateKeyEx(listHandle, name.c_str(), reg::KEY_ALL_ACCESS, &entry, nullptr);
    if (rc != ERROR_SUCCESS) break;
    BYTE index[4];
    StoreLe32(index, static_cast<DWORD>(i));
    rc = reg::RegSetValueEx(entry, "Index", reg::REG_DWORD, index, 4);
    if (rc == ERROR_SUCCESS)
      rc = reg::RegSetValueEx(entry, "Mac Address", reg::REG_SZ, reinterpret_cast<const BYTE*>(texts[i].c_str()),
                              static_cast<DWORD>(texts[i].size() + 1));
    reg::RegCloseKey(entry);
    written.insert(name);
  }
  reg::RegCloseKey(listHandle);
  if (rc != ERROR_SUCCESS) return fail(rc);  // rolled back
  if (trim) {
    // Every other entry key goes: the one left over after a removal, and any a
    // hand-edited store holds past the end, between or under other names.
    std::vector<std::string> names;
    if (LONG rc = EntryNames(listKey, &names); rc != ERROR_SUCCESS) return fail(rc);
    for (const std::string& name : names) {
      if (written.count(wc::ToLowerAscii(name))) continue;
      if (LONG rc = reg::DeleteKeyTree(reg::HKEY_CURRENT_USER, (listKey + "\\" + name).c_str());
          rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        return fail(rc);
    }
  }
  if (LONG rc = tx.Commit(); rc != ERROR_SUCCESS) return fail(rc);
  return ERROR_SUCCESS;
}

LONG DeleteEntry(const std::string& list, const std::string& name, const std::string* expected, std::string* failure) {
  auto fail = [&](LONG rc) {
    if (failure) *failure = FailureText(reg::HKEY_CURRENT_USER, rc);
    return rc;
  };
  // One entry key directly below the list; an empty or nested name would delete more.
  if (!ValidList(list) || name.empty() || name.find('\\') != std::string::npos) return fail(ERROR_INVALID_PARAMETER);
  const std::string section = ListKey(list) + "\\" + name;
  reg::Transaction tx(reg::HKEY_CURRENT_USER);
  if (tx.status() != ERROR_SUCCESS) return fail(tx.status());
  if (expected) {
    std::string text;
    const LONG read = reg::ReadString(reg::HKEY_CURRENT_USER, section, "Mac Address", &text);
    if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND && read != ERROR_INVALID_DATA) return fail(read);
    if (read != ERROR_SUCCESS) text.clear();
    if (text != *expected) {
      // Changed since it was shown (another instance, a hand edit): not this entry.
      if (failure) *failure = reg::HiveFile(reg::HKEY_CURRENT_USER) + ": the entry changed since it was shown";
      return ERROR_KEY_DELETED;
    }
  }
  const LONG rc = reg::DeleteKeyTree(reg::HKEY_CURRENT_USER, section.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return fail(rc);
  if (LONG c = tx.Commit(); c != ERROR_SUCCESS) return fail(c);
  return ERROR_SUCCESS;
}

void RunRequest(AclStoreRequest& r, int op) {
  r.result = ERROR_SUCCESS;
  r.failure.clear();
  // Only the two lists exist; another name could reach other keys of the root.
  if (!ValidList(r.list)) {
    r.result = ERROR_INVALID_PARAMETER;
    return;
  }
  switch (op) {
    case ACL_STORE_SAVE:
      if (!r.buffer) return;
      r.result = SaveList(r.list, *r.buffer, r.keep, r.trim != FALSE, &r.failure);
      break;
    case ACL_STORE_LOAD:
      r.loaded = LoadList(r.list);
      r.result = r.loaded.error;
      r.failure = r.loaded.failure;
      r.leftOut = r.loaded.LeftOut();
      if (r.buffer) *r.buffer = r.loaded.Addresses();
      break;
    case ACL_STORE_DELETE_ENTRY:
      r.result = DeleteEntry(r.list, r.entry, r.checkExpected ? &r.expected : nullptr, &r.failure);
      break;
    default:
      break;
  }
}

StoredFlags ReadFlags(CWlanAdapter& adapter) {
  std::string enabled, deny;
  adapter.ReadDriverParam("AccEnable", &enabled, FALSE);
  adapter.ReadDriverParam("AccDeny", &deny, FALSE);
  StoredFlags f;
  f.enabled = ParamIsSet(enabled);
  f.denyByDefault = DefaultIsDeny(deny, f.enabled);
  return f;
}

LONG WriteFlags(CWlanAdapter& adapter, int enabled, int deny, std::string* failure) {
  auto fail = [&](LONG rc) {
    if (failure) *failure = FailureText(reg::HKEY_LOCAL_MACHINE, rc);
    return rc;
  };
  const std::string e = wc::Format("%d", enabled), d = wc::Format("%d", deny);
  reg::Transaction tx(reg::HKEY_LOCAL_MACHINE);
  if (tx.status() != ERROR_SUCCESS) return fail(tx.status());
  adapter.WriteDriverParam("AccEnable", e, FALSE);
  adapter.WriteDriverParam("AccDeny", d, FALSE);
  // The adapter's writer reports no result: what reads back is what was stored.
  std::string readE, readD;
  if (!adapter.ReadDriverParam("AccEnable", &readE, FALSE) || !adapter.ReadDriverParam("AccDeny", &readD, FALSE) ||
      readE != e || readD != d)
    return fail(ERROR_CANTWRITE);  // rolled back
  if (LONG rc = tx.Commit(); rc != ERROR_SUCCESS) return fail(rc);
  return ERROR_SUCCESS;
}

void SendToDriver(CWlanAdapter& adapter, int mode, const WLAN_ACCESS_LIST& list) {
  if (mode == 1) adapter.SetAcceptList(list);
  else if (mode == 2) adapter.SetDenyList(list);
  adapter.SetApAcMode(mode);
}

int EnforceStored(CWlanAdapter& adapter, const std::function<StoredList(const char* list)>& load,
                  std::string* failure) {
  const StoredFlags flags = ReadFlags(adapter);
  if (!flags.enabled) {
    SendToDriver(adapter, 0, WLAN_ACCESS_LIST{});
    return 0;
  }
  const StoredList list = load ? load(flags.ListInForce()) : LoadList(flags.ListInForce());
  if (list.error != ERROR_SUCCESS) {
    // Nothing known to enforce: nobody is admitted until the store can be read.
    if (failure) *failure = ReadFailureText(flags.ListInForce(), list.failure);
    SendToDriver(adapter, 1, WLAN_ACCESS_LIST{});
    return 1;
  }
  SendToDriver(adapter, flags.Mode(), list.Addresses());
  return flags.Mode();
}

std::string ReadFailureText(const char* list, const std::string& failure) {
  return wc::Format("The stored %s list could not be read (%s). No station is admitted until it can be read.", list,
                    failure.c_str());
}

}  // namespace wc::acl
