/*
 * Turns the kernel's interface list into adapter records. HostAdapters takes the getifaddrs list
 * and the routing table and passes both to AdaptersFromInterfaces, which merges the entries of one
 * interface by name, then adds gateways and the DHCP flag. That flag rests purely on lease files
 * found on disk, since no DHCP client is asked.
 */
#include "platform/ipconfig/hostifaces.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/ipconfig/parsers.h"

namespace wc::ip {
namespace {

bool nonEmptyFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A file in dir whose name ends with "-<ifname>.lease" (NetworkManager names its
// leases "<client>-<connection uuid>-<ifname>.lease").
bool dirHasLeaseFor(const std::string& dir, std::string_view ifname) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return false;
  // Built by append: "literal" + std::string trips a false -Wrestrict in g++ 12 at -O3.
  std::string tail = std::string("-").append(ifname).append(".lease");
  while (dirent* e = ::readdir(d.get())) {
    std::string_view name = e->d_name;
    // The name is compared first, so only matching files cost a stat. For eth0 the tail is
    // "-eth0.lease"; the leading dash keeps a lease of "myeth0" from matching.
    if (endsWith(name, tail) && nonEmptyFile(dir + "/" + std::string(name))) return true;
  }
  return false;
}

std::string ipv4Text(const sockaddr* sa) {
  // A null or non-IPv4 address gives empty text, which covers entries that carry no netmask.
  if (!sa || sa->sa_family != AF_INET) return {};
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  return buf;
}

}  // namespace

std::string ReadSystemFile(const char* path) {
  std::string out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return out;
}

bool HasDhcpLease(std::string_view ifname, unsigned ifindex, const std::string& root) {
  // Interface names never hold these; refuse them so the name cannot walk the tree.
  if (ifname.empty() || ifname.find('/') != std::string_view::npos || ifname == "." || ifname == "..")
    return false;
  std::string n(ifname);
  const std::string candidates[] = {
      root + "/var/lib/dhcp/dhclient." + n + ".leases",
      root + "/var/lib/dhcp/dhclient-" + n + ".leases",
      root + "/var/lib/dhclient/dhclient-" + n + ".leases",
      root + "/var/lib/dhcpcd/" + n + ".lease",
      root + "/var/lib/dhcpcd5/dhcpcd-" + n + ".lease",
  };
  for (const auto& p : candidates)
    if (nonEmptyFile(p)) return true;
  // Here the lease is named by interface number, so index 2 looks for /run/systemd/netif/leases/2
  // under root. Index 0 means the interface was not found by name, and the check is skipped.
  if (ifindex != 0 && nonEmptyFile(root + "/run/systemd/netif/leases/" + std::to_string(ifindex))) return true;
  return dirHasLeaseFor(root + "/var/lib/NetworkManager", ifname);
}

std::vector<ndis::IpAdapter> AdaptersFromInterfaces(const ifaddrs* list, const std::vector<RouteEntry>& routes,
                                                    const std::string& leaseRoot) {
  std::vector<ndis::IpAdapter> out;
  // The pointer refers into out and a push_back may move the records, so it is looked up again for
  // each list entry and not kept.
  auto find = [&](const std::string& name) -> ndis::IpAdapter* {
    for (auto& a : out)
      if (a.name == name) return &a;
    return nullptr;
  };
  for (const ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
    if (!ifa->ifa_name || (ifa->ifa_flags & IFF_LOOPBACK)) continue;
    // IPv4 addresses carry their label as the name: "eth0:1" is an address of eth0.
    std::string name = ifa->ifa_name;
    // For "eth0:1" the colon is at 4, which leaves "eth0"; without a colon find gives npos and the
    // whole name stays.
    name = name.substr(0, name.find(':'));
    if (name.empty()) continue;
    ndis::IpAdapter* a = find(name);
    if (!a) {
      ndis::IpAdapter rec;
      rec.name = name;
      rec.description = name;
      rec.index = ::if_nametoindex(name.c_str());
      out.push_back(std::move(rec));
      a = &out.back();
    }
    // The record already exists by now, so an interface without an IPv4 address is still listed,
    // with no addresses.
    if (ifa->ifa_addr && ifa->ifa_addr->sa_family == AF_INET) {
      a->addresses.push_back({ipv4Text(ifa->ifa_addr), ipv4Text(ifa->ifa_netmask)});
    }
  }
  // Done after the merge, so routes and lease files are searched once per interface and not once
  // per address.
  for (auto& a : out) {
    a.gateways = DefaultGateways(routes, a.name);
    a.dhcpEnabled = HasDhcpLease(a.name, a.index, leaseRoot);
  }
  return out;
}

std::vector<ndis::IpAdapter> HostAdapters() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> guard(list, ::freeifaddrs);
  return AdaptersFromInterfaces(list, ParseProcNetRoute(ReadSystemFile("/proc/net/route")));
}

}  // namespace wc::ip
