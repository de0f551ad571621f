// The real Linux interfaces as IP configuration records, and the cheap check for
// whether an interface got its address from DHCP.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ipconfig/parsers.h"
#include "platform/ndis/driver.h"

struct ifaddrs;

namespace wc::ip {

// Non-loopback interfaces in the order the kernel lists them, with their IPv4
// addresses, default gateways (from /proc/net/route) and DHCP flag.
std::vector<ndis::IpAdapter> HostAdapters();

// The same records from a getifaddrs list and a parsed routing table. An address
// with a label ("eth0:1") belongs to its interface ("eth0"), as its secondary
// address; the label is no adapter of its own. leaseRoot as for HasDhcpLease.
std::vector<ndis::IpAdapter> AdaptersFromInterfaces(const ifaddrs* list, const std::vector<RouteEntry>& routes,
                                                    const std::string& leaseRoot = "");

// True when a DHCP client has left a non-empty lease file for the interface:
// dhclient (ifupdown and NetworkManager), NetworkManager's internal client,
// systemd-networkd and dhcpcd. root prefixes every path (tests use a temp dir).
bool HasDhcpLease(std::string_view ifname, unsigned ifindex, const std::string& root = "");

// The whole of a small system file (/proc/net/route, /etc/resolv.conf); empty when
// it cannot be read. Plain reads: no stream or locale machinery at every refresh.
std::string ReadSystemFile(const char* path);

}  // namespace wc::ip
