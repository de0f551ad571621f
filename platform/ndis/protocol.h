// Wire format of the driver socket: one request frame, one answer frame, plus
// event frames pushed on a subscribed connection.
//
// Frame = 16-byte header + payload, all integers little-endian:
//   0  u32 magic "WCND"
//   4  u16 version (1)
//   6  u8  frame type (FrameType)
//   7  u8  flags: bit 0 = answer; other bits must be clear
//   8  u32 sequence number (an answer repeats its request's)
//   12 u32 payload length (at most kMaxPayload)
//
// Everything here is pure over bytes so that both sides and the fuzzer share
// the same decoders; no function reads past the span it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ndis/driver.h"

namespace wc::ndis::proto {

constexpr std::uint32_t kMagic = 0x444E4357;  // "WCND" in memory order
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderSize = 16;
constexpr std::uint32_t kMaxPayload = 1u << 20;
constexpr std::uint32_t kMaxString = 64u * 1024;
constexpr std::uint32_t kMaxListItems = 4096;
constexpr std::uint8_t kFlagAnswer = 0x01;

enum class FrameType : std::uint8_t {
  Open = 1,
  Close = 2,
  Request = 3,
  NetCardPath = 4,
  Devices = 5,
  IpAdapters = 6,
  Dns = 7,
  Subscribe = 8,
  Event = 9,
};

struct FrameHeader {
  FrameType type = FrameType::Open;
  std::uint8_t flags = 0;
  std::uint32_t seq = 0;
  std::uint32_t length = 0;
  bool isAnswer() const { return (flags & kFlagAnswer) != 0; }
};

enum class Decode { Ok, NeedMore, Error };

// Checks the header as soon as its 16 bytes are there, so an oversize or foreign
// frame is refused before its payload is read.
Decode decodeHeader(std::span<const std::uint8_t> bytes, FrameHeader& out);
// A whole frame at the front of bytes: header, payload view into bytes, total size.
Decode decodeFrame(std::span<const std::uint8_t> bytes, FrameHeader& header,
                   std::span<const std::uint8_t>& payload, std::size_t& frameSize);

std::vector<std::uint8_t> encodeFrame(FrameType type, std::uint8_t flags, std::uint32_t seq,
                                      std::span<const std::uint8_t> payload);

// Little-endian payload building blocks.
class Writer {
 public:
  void u8(std::uint8_t v) { buf_.push_back(v); }
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void str(std::string_view s);
  void bytes(std::span<const std::uint8_t> b);  // u32 length + bytes
  void strings(const std::vector<std::string>& v);
  std::vector<std::uint8_t>& data() { return buf_; }

 private:
  std::vector<std::uint8_t> buf_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  bool u8(std::uint8_t& v);
  bool u32(std::uint32_t& v);
  bool u64(std::uint64_t& v);
  bool str(std::string& s);
  bool bytes(std::span<const std::uint8_t>& out);
  bool strings(std::vector<std::string>& v);
  bool done() const { return pos_ == b_.size(); }

 private:
  std::span<const std::uint8_t> b_;
  std::size_t pos_ = 0;
};

// ---- payloads -------------------------------------------------------------

// Request frame payload. data carries the caller's buffer (present when the
// caller gave one): the driver may read it for sets and for queries alike.
// The decoded data is a view into the payload, valid as long as the payload.
struct RequestMsg {
  std::int64_t handle = -1;
  RequestType type = RequestType::Query;
  std::uint32_t oid = 0;
  std::uint32_t length = 0;
  bool hasBuffer = false;
  std::span<const std::uint8_t> data;  // length bytes when hasBuffer, else empty
};
// Largest buffer a request frame carries: the payload's fields take 25 bytes.
constexpr std::uint32_t kMaxRequestBuffer = kMaxPayload - 25;
std::vector<std::uint8_t> encodeRequest(std::int64_t handle, const Request& r);
std::optional<RequestMsg> decodeRequest(std::span<const std::uint8_t> payload);

// Answer to a request. data is the whole buffer after a query (empty for sets
// and null buffers); a view into the payload, like RequestMsg::data.
struct RequestAnswer {
  Status status = Status::Failure;
  std::uint32_t bytesTransferred = 0;
  std::uint32_t bytesNeeded = 0;
  std::span<const std::uint8_t> data;
};
std::vector<std::uint8_t> encodeRequestAnswer(Status st, const Request& r);
std::optional<RequestAnswer> decodeRequestAnswer(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeString(std::string_view s);
std::optional<std::string> decodeString(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeHandle(std::int64_t h);
std::optional<std::int64_t> decodeHandle(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeStrings(const std::vector<std::string>& v);
std::optional<std::vector<std::string>> decodeStrings(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeDevices(const std::vector<DeviceRecord>& v);
std::optional<std::vector<DeviceRecord>> decodeDevices(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeIpAdapters(const std::vector<IpAdapter>& v);
std::optional<std::vector<IpAdapter>> decodeIpAdapters(std::span<const std::uint8_t> payload);

std::vector<std::uint8_t> encodeEvent(const DeviceEvent& e);
std::optional<DeviceEvent> decodeEvent(std::span<const std::uint8_t> payload);

// Empty payload (close, subscribe and their answers): valid only when empty.
inline bool decodeEmpty(std::span<const std::uint8_t> payload) { return payload.empty(); }

}  // namespace wc::ndis::proto
