// IP configuration of the system's adapters: the adapter list (name "{GUID}",
// description, addresses, gateways, DHCP flag, interface index) and the network
// parameters (DNS servers). Simulated adapters answer from their driver; real
// ones from the Linux IP stack and resolver configuration.
//
// Both calls fill a caller-provided buffer with linked records that point into
// that same buffer. A buffer too small for the whole answer fails with
// ERROR_BUFFER_OVERFLOW and *size set to the size needed (nothing is written
// then); a null buffer asks for the size. The buffer must be aligned for the
// records (a std::vector<std::uint8_t>, new[] or alignas buffer is).
//
// An adapter without an IPv4 address lists 0.0.0.0 / 0.0.0.0 as its one address,
// as for an adapter without a lease; gateway and DNS lists are empty when none.
// Loopback interfaces are not listed.
#pragma once

#include "platform/base/wintypes.h"

namespace wc::ip {

struct IpAddrString {
  IpAddrString* next = nullptr;
  char ipAddress[16] = {};  // dotted quad, NUL-terminated; empty when the list is empty
  char ipMask[16] = {};
};

struct IpAdapterInfo {
  IpAdapterInfo* next = nullptr;
  char adapterName[260] = {};  // "{GUID}" for simulated adapters; the interface name for real ones
  char description[132] = {};
  DWORD index = 0;             // interface index
  UINT dhcpEnabled = 0;
  IpAddrString ipAddressList;  // first address and mask; more through next
  IpAddrString gatewayList;
};

struct FixedInfo {
  char hostName[132] = {};
  char domainName[132] = {};
  IpAddrString dnsServerList;  // first DNS server; more through next; empty when none
};

// ERROR_SUCCESS, ERROR_BUFFER_OVERFLOW (size needed in *size), ERROR_NO_DATA (no adapters),
// ERROR_INVALID_PARAMETER (null size, misaligned buffer).
DWORD GetAdaptersInfo(IpAdapterInfo* buffer, ULONG* size);
DWORD GetNetworkParams(FixedInfo* buffer, ULONG* size);

}  // namespace wc::ip
