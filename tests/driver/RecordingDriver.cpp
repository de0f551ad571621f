/*
 * Plays the network driver for the tests: it notes each request made on its handle and answers
 * from a script. Answer, AnswerCount and Fail store one reply per OID, replacing the earlier one.
 * request() records first, then looks for a handler, then treats sets and queries separately. The
 * Describe functions turn the record into text for failure messages.
 */
#include "tests/driver/RecordingDriver.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace wc::test {

using wc::ndis::RequestType;
using wc::ndis::Status;

std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

std::vector<std::uint8_t> Le32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (auto v : values) {
    auto b = Le32(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// A query of OID 0x10 with length 2 and bytes 0a 01 reads "Q 0x10 len 2 [a 1]". The stream returns
// to decimal after each hex number so that the length stays decimal.
std::string Describe(const Recorded& r) {
  std::ostringstream s;
  s << (r.type == RequestType::Query ? "Q " : "S ") << std::hex << "0x" << r.oid << std::dec << " len " << r.length
    << " [";
  for (std::size_t i = 0; i < r.payload.size(); ++i) {
    if (i) s << ' ';
    s << std::hex << int(r.payload[i]) << std::dec;
  }
  s << "]";
  return s.str();
}

std::string Describe(const std::vector<Recorded>& rs) {
  std::string out;
  for (const auto& r : rs) out += Describe(r) + "\n";
  return out;
}

void RecordingDriver::Answer(std::uint32_t oid, std::vector<std::uint8_t> data) {
  // The size is taken before the vector is moved away; afterwards it would be lost.
  auto n = std::uint32_t(data.size());
  answers_[oid] = Scripted{Status::Success, std::move(data), n, 0};
}

// A count that differs from the data size also switches off the "too short" reply in request(), so
// a test can script partial answers.
void RecordingDriver::AnswerCount(std::uint32_t oid, std::vector<std::uint8_t> data, std::uint32_t transferred) {
  answers_[oid] = Scripted{Status::Success, std::move(data), transferred, 0};
}

void RecordingDriver::Fail(std::uint32_t oid, std::uint32_t bytesNeeded, Status status) {
  answers_[oid] = Scripted{status, {}, 0, bytesNeeded};
}

std::vector<Recorded> RecordingDriver::sets() const {
  std::vector<Recorded> out;
  for (const auto& r : requests_)
    if (r.type == RequestType::Set) out.push_back(r);
  return out;
}

std::intptr_t RecordingDriver::open(const std::string& deviceName) { return deviceName == deviceName_ ? 7 : -1; }

Status RecordingDriver::request(std::intptr_t handle, wc::ndis::Request& r) {
  if (handle != 7) return Status::InvalidHandle;
  // The payload is copied now because a query's answer overwrites the same buffer later.
  Recorded rec{r.type, r.oid, r.length, {}};
  if (r.buffer && r.length) rec.payload.assign(r.buffer, r.buffer + r.length);
  requests_.push_back(rec);
  if (onRequest) onRequest(rec);

  // A handler takes over sets as well as queries for its OID, ahead of refused sets and stored
  // answers.
  if (auto h = handlers_.find(r.oid); h != handlers_.end()) return h->second(r);
  if (r.type == RequestType::Set) {
    r.bytesTransferred = r.length;
    return refusedSets_.count(r.oid) ? Status::Failure : Status::Success;
  }
  auto it = answers_.find(r.oid);
  if (it == answers_.end()) {
    r.bytesNeeded = 0;
    return Status::NotSupported;
  }
  const Scripted& a = it->second;
  if (a.status != Status::Success) {
    r.bytesNeeded = a.needed;
    return a.status;
  }
  // A variable answer that does not fit reports the size it needs.
  if (a.data.size() > r.length && a.transferred == a.data.size()) {
    r.bytesNeeded = std::uint32_t(a.data.size());
    return Status::BufferTooShort;
  }
  // With 5 bytes of data, a count of 3 and room for 4, this copies 4 bytes and reports 3. Neither
  // number can exceed the buffer, so a driver that claims too much needs a handler.
  std::size_t n = std::min<std::size_t>(a.data.size(), r.length);
  if (n) std::memcpy(r.buffer, a.data.data(), n);
  r.bytesTransferred = std::min<std::uint32_t>(a.transferred, r.length);
  return Status::Success;
}

}  // namespace wc::test
