// Small Unix-socket helpers shared by the driver socket's client and server.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace wc::ndis::sockio {

// Milliseconds on the monotonic clock, for the deadlines of socket waits.
std::int64_t monoMs();

// Sends every byte, waiting up to timeoutMs in total for room; never raises SIGPIPE.
bool sendAll(int fd, std::span<const std::uint8_t> data, int timeoutMs);

// Uid of the process at the other end of a connected Unix socket; false if unknown.
bool peerUid(int fd, uid_t* uid);

// Fills a sockaddr_un; false when the path does not fit.
bool makeAddress(const std::string& path, void* sockaddrUn, socklen_t* len);

// A connected stream socket to path (close-on-exec), or -1 with errno set.
int connectTo(const std::string& path);

void setNonBlocking(int fd, bool on);
void setTimeouts(int fd, int timeoutMs);

}  // namespace wc::ndis::sockio
