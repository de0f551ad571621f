// A bounded check that a D-Bus address answers, made before the toolkit's own
// (blocking) connect: a socket connect and the first authentication exchange,
// each limited in time, so a dead or silent bus costs at most the timeout.
#pragma once

#include <string>
#include <vector>

namespace wc::ipc {

// One transport of a bus address list ("unix:path=...,guid=...;tcp:host=...").
struct BusAddress {
  std::string text;     // the single address as written
  std::string method;   // "unix", "tcp", ...
  std::string path;     // unix:path=
  std::string abstract; // unix:abstract=
  std::string host;     // tcp:host=
  std::string port;     // tcp:port=
};

// Splits and unescapes an address list; malformed entries are dropped.
std::vector<BusAddress> ParseBusAddresses(const std::string& list);

// True when the address accepts a connection and answers the authentication
// request within timeoutMs. Only unix (path or abstract) and tcp are tried; other
// transports (autolaunch and the like, which would start programs) are refused.
bool ProbeBusAddress(const BusAddress& address, int timeoutMs);

// The first address of the list that passes the probe; empty when none does.
std::string FirstLiveBusAddress(const std::string& list, int timeoutMs);

}  // namespace wc::ipc
