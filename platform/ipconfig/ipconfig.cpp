/*
 * Answers the two IP configuration queries by gathering data from the current driver and the host,
 * then laying it out in the caller's buffer. The fixed records come first and the overflow list
 * entries follow, handed out one by one through a moving spare pointer. Each writer filters its
 * lists before it computes the size, and fills from those same filtered lists, so the space
 * counted is exactly the space used.
 */
#include "platform/ipconfig/ipconfig.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ipconfig/hostifaces.h"
#include "platform/ipconfig/layout.h"
#include "platform/ipconfig/parsers.h"

namespace wc::ip {
namespace {

// Copies s into a fixed field, always NUL-terminated, cut to fit.
template <std::size_t N>
void copyField(char (&dst)[N], const std::string& s) {
  std::size_t n = std::min(s.size(), N - 1);
  std::memcpy(dst, s.data(), n);
  dst[n] = '\0';
}

struct Entry {
  std::string address;
  std::string mask;
};

// The address list of an adapter: valid IPv4 entries only; an adapter without any
// shows 0.0.0.0/0.0.0.0 as the system's IP helper does for an adapter without a lease.
std::vector<Entry> addressEntries(const ndis::IpAdapter& a) {
  std::vector<Entry> out;
  for (const auto& e : a.addresses) {
    // The limit counts accepted entries, so malformed ones do not use up places.
    if (out.size() >= kMaxListEntries) break;
    Entry x;
    if (!ParseDottedQuad(e.address, &x.address)) continue;
    // A bad mask does not cost the address its place; only a bad address drops the entry.
    if (!ParseDottedQuad(e.mask, &x.mask)) x.mask = "0.0.0.0";
    out.push_back(std::move(x));
  }
  // From here on an adapter's address list has at least one entry, so its head record is always
  // filled.
  if (out.empty()) out.push_back({"0.0.0.0", "0.0.0.0"});
  return out;
}

std::vector<Entry> gatewayEntries(const ndis::IpAdapter& a) {
  std::vector<Entry> out;
  for (const auto& g : a.gateways) {
    if (out.size() >= kMaxListEntries) break;
    Entry x;
    if (ParseDottedQuad(g, &x.address)) out.push_back(std::move(x));
  }
  return out;
}

std::vector<Entry> dnsEntries(const std::vector<std::string>& servers) {
  std::vector<Entry> out;
  for (const auto& s : servers) {
    if (out.size() >= kMaxListEntries) break;
    Entry x;
    if (ParseDottedQuad(s, &x.address)) out.push_back(std::move(x));
  }
  return out;
}

// The first entry lives inside the fixed record, so three entries need two spare records. The test
// keeps an empty list from wrapping round below zero.
std::size_t extra(const std::vector<Entry>& v) { return v.size() > 1 ? v.size() - 1 : 0; }

void fillEntry(IpAddrString* s, const Entry& e) {
  copyField(s->ipAddress, e.address);
  copyField(s->ipMask, e.mask);
}

// Writes a list: the first entry into head, the rest into records taken from *spare.
void fillList(IpAddrString* head, const std::vector<Entry>& entries, IpAddrString** spare) {
  // The head then keeps its zeroed state: empty text and a null next.
  if (entries.empty()) return;
  fillEntry(head, entries[0]);
  IpAddrString* prev = head;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    // Advancing the caller's pointer lets the next list continue where this one stopped. There is
    // no bounds check here; the caller must have counted the spare records with extra().
    IpAddrString* s = new (*spare) IpAddrString{};
    ++*spare;
    fillEntry(s, entries[i]);
    prev->next = s;
    prev = s;
  }
}

template <typename T>
bool aligned(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % alignof(T) == 0;
}

std::vector<ndis::IpAdapter> allAdapters() {
  std::vector<ndis::IpAdapter> list;
  // Driver adapters go first, so host interfaces are the first to be dropped when the total passes
  // kMaxAdapters.
  if (auto d = ndis::currentDriver()) list = d->ipAdapters();
  auto host = HostAdapters();
  list.insert(list.end(), std::make_move_iterator(host.begin()), std::make_move_iterator(host.end()));
  return list;
}

}  // namespace

// Must follow the same filtering and limits as WriteAdapterList, or the two sizes drift apart. An
// empty list gives 0 here, while the writer reports ERROR_NO_DATA.
ULONG AdapterListSize(const std::vector<ndis::IpAdapter>& adapters) {
  std::size_t n = std::min(adapters.size(), kMaxAdapters);
  std::size_t bytes = n * sizeof(IpAdapterInfo);
  for (std::size_t i = 0; i < n; ++i)
    bytes += (extra(addressEntries(adapters[i])) + extra(gatewayEntries(adapters[i]))) * sizeof(IpAddrString);
  return static_cast<ULONG>(bytes);
}

DWORD WriteAdapterList(const std::vector<ndis::IpAdapter>& adapters, IpAdapterInfo* buffer, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  if (adapters.empty()) return ERROR_NO_DATA;
  if (buffer && !aligned<IpAdapterInfo>(buffer)) return ERROR_INVALID_PARAMETER;
  std::size_t n = std::min(adapters.size(), kMaxAdapters);
  std::vector<std::vector<Entry>> addrs(n), gws(n);
  std::size_t spareCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    addrs[i] = addressEntries(adapters[i]);
    gws[i] = gatewayEntries(adapters[i]);
    spareCount += extra(addrs[i]) + extra(gws[i]);
  }
  // Two adapters, one with three addresses and one gateway, the other with one address and no
  // gateway, need two IpAdapterInfo and two IpAddrString.
  std::size_t needed = n * sizeof(IpAdapterInfo) + spareCount * sizeof(IpAddrString);
  if (!buffer || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memset(static_cast<void*>(buffer), 0, needed);
  auto* base = reinterpret_cast<unsigned char*>(buffer);
  // No padding is needed in between: IpAdapterInfo contains IpAddrString members, so its size is a
  // multiple of their alignment.
  auto* spare = reinterpret_cast<IpAddrString*>(base + n * sizeof(IpAdapterInfo));
  IpAdapterInfo* prev = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = adapters[i];
    IpAdapterInfo* rec = new (base + i * sizeof(IpAdapterInfo)) IpAdapterInfo{};
    copyField(rec->adapterName, a.name);
    copyField(rec->description, a.description);
    rec->index = a.index;
    rec->dhcpEnabled = a.dhcpEnabled ? 1 : 0;
    fillList(&rec->ipAddressList, addrs[i], &spare);
    fillList(&rec->gatewayList, gws[i], &spare);
    // Linked only once the next record exists, so the last one keeps its null next.
    if (prev) prev->next = rec;
    prev = rec;
  }
  return ERROR_SUCCESS;
}

ULONG NetworkParamsSize(const NetworkParams& params) {
  return static_cast<ULONG>(sizeof(FixedInfo) + extra(dnsEntries(params.dnsServers)) * sizeof(IpAddrString));
}

DWORD WriteNetworkParams(const NetworkParams& params, FixedInfo* buffer, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  if (buffer && !aligned<FixedInfo>(buffer)) return ERROR_INVALID_PARAMETER;
  auto dns = dnsEntries(params.dnsServers);
  std::size_t needed = sizeof(FixedInfo) + extra(dns) * sizeof(IpAddrString);
  if (!buffer || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memset(static_cast<void*>(buffer), 0, needed);
  auto* base = reinterpret_cast<unsigned char*>(buffer);
  FixedInfo* info = new (base) FixedInfo{};
  copyField(info->hostName, params.hostName);
  copyField(info->domainName, params.domainName);
  auto* spare = reinterpret_cast<IpAddrString*>(base + sizeof(FixedInfo));
  fillList(&info->dnsServerList, dns, &spare);
  return ERROR_SUCCESS;
}

DWORD GetAdaptersInfo(IpAdapterInfo* buffer, ULONG* size) {
  // Checked before the adapters are gathered, to spare that work. The list is gathered anew on
  // every call, so it may have grown since the caller asked for the size, and a second
  // ERROR_BUFFER_OVERFLOW is possible.
  if (!size) return ERROR_INVALID_PARAMETER;
  return WriteAdapterList(allAdapters(), buffer, size);
}

DWORD GetNetworkParams(FixedInfo* buffer, ULONG* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  NetworkParams p;
  char host[256] = {};
  // The last byte of host is never offered to gethostname, so the text stays terminated even when
  // the name is cut.
  if (::gethostname(host, sizeof host - 1) == 0) p.hostName = host;
  const char* path = std::getenv("WCPANEL_RESOLV_CONF");
  ResolverConfig rc = ParseResolvConf(ReadSystemFile(path && *path ? path : "/etc/resolv.conf"));
  p.domainName = rc.domain();
  if (auto d = ndis::currentDriver()) p.dnsServers = d->dnsServers();
  // The driver's DNS servers win and are not mixed with those of the resolver file, which serve
  // only when the driver has none. The domain name comes from the file in either case.
  if (p.dnsServers.empty()) p.dnsServers = rc.nameservers;
  return WriteNetworkParams(p, buffer, size);
}

}  // namespace wc::ip
