// Lays IP configuration records out as linked records inside a caller's buffer.
// GetAdaptersInfo and GetNetworkParams are thin wrappers that gather the data and
// call these; tests and benchmarks use them directly with fixed data.
#pragma once

#include <string>
#include <vector>

#include "platform/ipconfig/ipconfig.h"
#include "platform/ndis/driver.h"

namespace wc::ip {

// Bounds that keep the size arithmetic far from overflow; anything beyond is dropped.
constexpr std::size_t kMaxAdapters = 1024;
constexpr std::size_t kMaxListEntries = 256;

// Bytes the adapter list needs: one IpAdapterInfo per adapter plus one
// IpAddrString per address and gateway beyond the first of each list.
ULONG AdapterListSize(const std::vector<ndis::IpAdapter>& adapters);

// ERROR_SUCCESS with the records written, ERROR_BUFFER_OVERFLOW with *size set to
// the size needed (nothing written), ERROR_NO_DATA for an empty list,
// ERROR_INVALID_PARAMETER for a null size or a buffer not aligned for the records.
DWORD WriteAdapterList(const std::vector<ndis::IpAdapter>& adapters, IpAdapterInfo* buffer, ULONG* size);

struct NetworkParams {
  std::string hostName;
  std::string domainName;
  std::vector<std::string> dnsServers;
};
ULONG NetworkParamsSize(const NetworkParams& params);
DWORD WriteNetworkParams(const NetworkParams& params, FixedInfo* buffer, ULONG* size);

}  // namespace wc::ip
