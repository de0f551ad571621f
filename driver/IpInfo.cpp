// The adapter's network address block: live values from the IP stack, with the
// configured static values of the TCP/IP registry parameters as a fallback.
#include <cstring>
#include <memory>
#include <new>

#include "driver/WlanAdapter.h"
#include "platform/base/strutil.h"
#include "platform/ipconfig/ipconfig.h"
#include "platform/registry/registry.h"

namespace reg = wc::reg;

namespace {

constexpr ULONG kIpBufferSize = 5000;
constexpr DWORD kValueBuffer = 260;
const char kNetTransBase[] = "System\\CurrentControlSet\\Services\\Class\\NetTrans";

// A text field of a fixed-size array, never read past the array.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// An aligned block for the linked records the IP layer writes; grown once when
// the layer says the first size is too small.
struct IpBuffer {
  std::unique_ptr<std::max_align_t[]> storage;
  ULONG size = 0;
  void* get() { return storage.get(); }
  void allocate(ULONG bytes) {
    size = bytes;
    storage.reset(new std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]());
  }
};

template <typename T, typename Fn>
bool FillIpBuffer(IpBuffer& buf, Fn call) {
  ULONG size = kIpBufferSize;
  buf.allocate(std::max<ULONG>(size, sizeof(T)));
  DWORD rc = call(static_cast<T*>(buf.get()), &size);
  if (rc == ERROR_BUFFER_OVERFLOW && size > buf.size) {
    buf.allocate(size);
    rc = call(static_cast<T*>(buf.get()), &size);
  }
  return rc == ERROR_SUCCESS;
}

// Reads a text value of an open key into a zeroed 260-byte buffer: the text up to
// its first zero (the first string of a multi-string). False when it cannot be read.
bool ReadText(reg::HKEY key, const char* name, std::string* out) {
  BYTE buf[kValueBuffer] = {};
  DWORD size = sizeof buf;
  DWORD type = reg::REG_NONE;
  if (reg::RegQueryValueEx(key, name, &type, buf, &size) != ERROR_SUCCESS) return false;
  if (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ && type != reg::REG_MULTI_SZ) return false;
  size = std::min(size, kValueBuffer);
  const char* s = reinterpret_cast<const char*>(buf);
  out->assign(s, strnlen(s, size));
  return true;
}

// True for "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": the only form that may become a
// component of the TCP/IP key path.
bool IsBracedGuid(const std::string& s) {
  GUID g;
  return s.size() == 38 && s.front() == '{' && s.back() == '}' && wc::UuidFromString(s.substr(1, 36), &g);
}

}  // namespace

BOOL CWlanAdapter::GetIpInfo(std::string* ip, std::string* mask, std::string* gateway, std::string* dns, int* dhcp,
                             const std::string& adapterGuid) {
  IpBuffer adapters, params;
  if (!FillIpBuffer<wc::ip::IpAdapterInfo>(adapters, wc::ip::GetAdaptersInfo)) return FALSE;
  if (!FillIpBuffer<wc::ip::FixedInfo>(params, wc::ip::GetNetworkParams)) return FALSE;

  const unsigned os = unsigned(m_iOsKind);
  const wc::ip::IpAdapterInfo* found = nullptr;
  for (auto* a = static_cast<const wc::ip::IpAdapterInfo*>(adapters.get()); a; a = a->next) {
    if (os == 10000 || os == 2000) {
      std::string name = FieldText(a->adapterName);
      std::string guid = name.size() > 1 ? name.substr(1, 36) : std::string();
      if (wc::EqualsNoCase(guid, adapterGuid)) {
        found = a;
        break;
      }
    } else {
      std::string desc = FieldText(a->description);
      // An empty description (the dual band has no second one) names no adapter.
      if ((!m_strDescription1.empty() && desc == m_strDescription1) ||
          (os <= 100 && !m_strDescription2.empty() && desc == m_strDescription2)) {
        found = a;
        break;
      }
    }
  }
  if (!found) return FALSE;

  std::string liveIp = FieldText(found->ipAddressList.ipAddress);
  std::string liveMask = FieldText(found->ipAddressList.ipMask);
  std::string liveGateway = FieldText(found->gatewayList.ipAddress);
  std::string liveDns = FieldText(static_cast<const wc::ip::FixedInfo*>(params.get())->dnsServerList.ipAddress);
  int liveDhcp = int(found->dhcpEnabled);
  for (std::string* t : {&liveIp, &liveMask, &liveGateway, &liveDns})
    if (t->empty()) *t = "N/A";

  if (os == 100 && m_iNetTransSearched == 0) {
    std::string key;
    FindNetTransKey(int(found->index), &key);
  }
  // The NetTrans key found by the search (below 2000 only; later systems form their own key).
  std::string keyPath = os < 2000 ? m_strTcpipKey : std::string();

  if (liveIp == "0.0.0.0" && liveMask == "0.0.0.0" && liveGateway == "N/A") {
    ReadStaticAddress(&liveIp, &liveMask, &liveGateway, keyPath);
  } else if (os == 100) {
    std::string staticIp, staticMask, staticGateway;
    ReadStaticAddress(&staticIp, &staticMask, &staticGateway, keyPath);
    if (staticIp != liveIp) liveDhcp = 1;
  }
  *ip = liveIp;
  *mask = liveMask;
  *gateway = liveGateway;
  *dns = liveDns;
  *dhcp = liveDhcp;
  return TRUE;
}

void CWlanAdapter::ReadStaticAddress(std::string* ip, std::string* mask, std::string* gateway,
                                     const std::string& keyPath) {
  std::string key;
  const char* maskName;
  if (unsigned(m_iOsKind) >= 2000u) {
    std::string device = m_pCardInfo ? m_pCardInfo->m_strDeviceName : std::string();
    std::string guid = device.size() >= 38 ? device.substr(device.size() - 38) : std::string();
    // Only a well-formed interface GUID may name the key; anything else reads nothing.
    if (IsBracedGuid(guid)) key = "System\\CurrentControlSet\\Services\\" + guid + "\\Parameters\\Tcpip";
    maskName = "SubnetMask";
  } else {
    key = keyPath;
    maskName = "IPMask";
  }
  m_strTcpipKey = key;

  std::string gatewayText;
  bool gatewayRead = false;
  reg::HKEY k = nullptr;
  if (!key.empty() && reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, key.c_str(), 0, reg::KEY_READ, &k) == ERROR_SUCCESS) {
    std::string text;
    if (ReadText(k, "IPAddress", &text) && !text.empty()) *ip = text;
    if (ReadText(k, maskName, &text) && !text.empty()) *mask = text;
    if (ReadText(k, "DefaultGateway", &text)) {
      gatewayRead = true;
      // One gateway per line.
      for (char c : text) {
        if (c == ',') gatewayText += "\r\n";
        else gatewayText += c;
      }
    }
    reg::RegCloseKey(k);
  }
  *gateway = gatewayRead && !gatewayText.empty() ? gatewayText : "N/A";
}

void CWlanAdapter::FindNetTransKey(int interfaceIndex, std::string* keyPath) {
  const std::string target = wc::Format("0x%08x", unsigned(interfaceIndex));
  std::string foundPath;
  reg::HKEY base = nullptr;
  if (reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, kNetTransBase, 0, reg::KEY_READ, &base) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char name[reg::kMaxKeyNameLength + 1] = {};
      DWORD len = sizeof name;
      if (reg::RegEnumKeyEx(base, i, name, &len) != ERROR_SUCCESS) break;
      std::string path = wc::Format("%s\\%s", kNetTransBase, name);
      reg::HKEY sub = nullptr;
      bool match = false;
      if (reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, path.c_str(), 0, reg::KEY_READ, &sub) == ERROR_SUCCESS) {
        std::string context;
        match = ReadText(sub, "NTEContextList", &context) && context == target;
        reg::RegCloseKey(sub);
      }
      if (match) {
        foundPath = path;
        break;
      }
    }
    reg::RegCloseKey(base);
  }
  if (!foundPath.empty()) *keyPath = foundPath;
  m_iNetTransSearched = 1;
  m_strTcpipKey = foundPath;
}
