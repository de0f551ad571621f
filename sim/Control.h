// Control of a running simulation: JSON-line commands (one object per line,
// one answer per line) and the Unix socket that carries them next to the
// driver socket of `wcsim serve`.
//
// Commands ({"cmd": ...}): list; plug, unplug, hang, wake {card}; radio {card,
// on}; add-network {network}; remove-network {bssid}; add-station {station};
// remove-station {mac}; signal {mac, dbm}; zeroconf {active} or {card, managed};
// fault {mode, kind?, oid?, nth?, persist?, delayMs?} (sim/Faults.h), faults-clear,
// faults (answers calls, hits, armed).
// Answers: {"ok": true, ...} or {"ok": false, "error": "..."}.
#pragma once

#include <memory>
#include <string>

#include "platform/base/eventloop.h"
#include "sim/SimDriver.h"

namespace wc::sim {

// Runs one command line against the driver and returns the answer line (no newline).
std::string ControlCommand(SimDriver& driver, const std::string& line);

// The control socket that belongs to a driver socket.
std::string ControlSocketPath(const std::string& driverSocketPath);

// Serves control commands on a user-only Unix socket; peers of another user are refused.
class ControlServer {
 public:
  ControlServer(SimDriver& driver, std::string path, EventLoop& loop);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;
  bool start(std::string* error);
  std::size_t refusedPeers() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Sends one command and waits (at most timeoutMs) for its answer.
bool SendControl(const std::string& path, const std::string& line, std::string* answer, std::string* error,
                 int timeoutMs = 2000);

}  // namespace wc::sim
