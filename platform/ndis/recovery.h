// Finding an adapter again after its driver stopped answering.
//
// A program that sees an adapter fail (a request refused with Failure, or not
// answered at all: TransportError) closes it and waits for the device to arrive
// again. A driver that stalls and then answers again sends no arrival, so the
// adapter would stay lost. The request library therefore hands every adapter
// closed right after such a failure to this watch: on the current loop, once a
// second, the watch opens the device and repeats the adapter's last query into a
// scratch buffer. When the driver answers it (any status but Failure,
// TransportError, AdapterRemoved or InvalidHandle), the device is reported
// recovered to the observers (the device inventory turns that into a device
// arrival) and the watch forgets it. It also forgets a device that the program
// opens again by itself, and every device of a driver that is no longer the
// current one. Nothing runs while no device is watched.
//
// An open that fails, and a driver that lists no device or no net-card path (a
// request refused, cut or not answered in time while the program looks for its
// card), are watched the same way: on the same schedule the watch opens the device
// again, or asks the driver for its devices again, and reports what answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ndis/driver.h"

namespace wc::ndis::recovery {

// A device whose adapter was closed after a failure; probe: its last query.
void watch(std::shared_ptr<Driver> driver, const std::string& deviceName, std::uint32_t probeOid,
           std::uint32_t probeLength);
// A device the driver would not open (refused, or not answered); probe: opening
// it again. It is reported once it opens and the driver lists it.
void watchOpen(std::shared_ptr<Driver> driver, const std::string& deviceName);
// A driver that listed no device or gave no net-card path; probe: asking for both
// again. Once it gives a path and lists devices, each of them is reported.
void watchDriver(std::shared_ptr<Driver> driver);
// The device was opened again (the program found it by itself).
void forget(const std::string& deviceName);
// The driver reported or opened a device by itself: its watch ends.
void forgetDriver(const std::shared_ptr<Driver>& driver);
bool watchingDriver();
// Devices being watched (for tests and diagnostics), and forgetting them all
// (with the pending probe: call it before the loop that runs it goes away).
std::size_t watchedCount();
void forgetAll();

// Called on the loop with the device record of each device that answers again.
int addObserver(std::function<void(const DeviceRecord&)> observer);
void removeObserver(int id);

// Interval of the probes (1000 ms unless set; tests may shorten it).
void setProbeIntervalMs(std::uint64_t ms);
constexpr std::uint64_t kDefaultProbeMs = 1000;

// True for the outcomes that mean the driver did not really answer a request.
constexpr bool IsSilence(Status s) { return s == Status::Failure || s == Status::TransportError; }

}  // namespace wc::ndis::recovery
