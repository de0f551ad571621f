/*
 * Checks the frame and payload encoders and decoders purely in memory, with no socket or event
 * loop. Well-formed data is encoded and decoded again, while malformed data is either written
 * field by field with Writer or made by cutting or padding a good encoding. FixtureDriver only
 * supplies sample device records and IP adapters; no request is sent through it. Frame payloads
 * and request data decode to views into the encoded bytes, so those bytes are kept in named
 * variables while the views are read.
 */
#include "platform/ndis/protocol.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/ndis/fixture_driver.h"
#include "wire/oids.h"

namespace wc::ndis::proto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a 16-byte header by hand so that each field can be given a bad value. The version is
// written low byte first, so version 2 becomes 02 00. The sequence number is fixed at 7, and len
// is only a claim: no payload follows.
Bytes header(std::uint32_t magic, std::uint16_t version, std::uint8_t type, std::uint8_t flags, std::uint32_t len) {
  Writer w;
  w.u32(magic);
  w.u8(std::uint8_t(version));
  w.u8(std::uint8_t(version >> 8));
  w.u8(type);
  w.u8(flags);
  w.u32(7);
  w.u32(len);
  return w.data();
}

// Only the header is judged, so the largest permitted length is Ok although no payload bytes are
// there. A length past the limit must be Error and not NeedMore, or a reader would go on
// collecting bytes for a frame it can never accept. The short case is 15 bytes, one less than a
// full header.
TEST(FrameHeader, RefusesForeignAndOversizeHeadersAtOnce) {
  struct Case {
    const char* what;
    Bytes bytes;
    Decode expect;
  } cases[] = {
      {"valid, empty payload", header(kMagic, kVersion, 5, 0, 0), Decode::Ok},
      {"answer flag", header(kMagic, kVersion, 5, kFlagAnswer, 0), Decode::Ok},
      {"largest payload", header(kMagic, kVersion, 3, 0, kMaxPayload), Decode::Ok},
      {"bad magic", header(0x12345678, kVersion, 5, 0, 0), Decode::Error},
      {"other version", header(kMagic, 2, 5, 0, 0), Decode::Error},
      {"type 0", header(kMagic, kVersion, 0, 0, 0), Decode::Error},
      {"type past the last", header(kMagic, kVersion, 10, 0, 0), Decode::Error},
      {"unknown flag", header(kMagic, kVersion, 5, 0x02, 0), Decode::Error},
      {"oversize", header(kMagic, kVersion, 3, 0, kMaxPayload + 1), Decode::Error},
      {"huge", header(kMagic, kVersion, 3, 0, 0xFFFFFFFF), Decode::Error},
      {"short", Bytes(15, 0), Decode::NeedMore},
  };
  for (const auto& c : cases) {
    FrameHeader h;
    EXPECT_EQ(decodeHeader(c.bytes, h), c.expect) << c.what;
  }
}

TEST(Frame, EveryPrefixOfAFrameNeedsMoreAndTheWholeDecodes) {
  Bytes payload = encodeString("\\Device\\{6B29FC40-CA47-1067-B31D-00DD01066200}");
  Bytes frame = encodeFrame(FrameType::Open, 0, 42, payload);
  frame.push_back(0xEE);  // start of the next frame stays unread
  // The extra byte is part of frame.size(), so the bound stops one byte short of the whole frame:
  // with a 60-byte frame the vector holds 61 and n runs from 0 to 59. The longer prefixes hold a
  // complete header and must still ask for more.
  for (std::size_t n = 0; n + 1 < frame.size(); ++n) {
    FrameHeader h;
    std::span<const std::uint8_t> p;
    std::size_t size = 0;
    ASSERT_EQ(decodeFrame({frame.data(), n}, h, p, size), Decode::NeedMore) << n;
  }
  FrameHeader h;
  std::span<const std::uint8_t> p;
  std::size_t size = 0;
  ASSERT_EQ(decodeFrame(frame, h, p, size), Decode::Ok);
  // The reported size covers header and payload but not the extra byte, which is what lets a
  // reader step to the next frame in a stream.
  EXPECT_EQ(size, frame.size() - 1);
  EXPECT_EQ(h.seq, 42u);
  EXPECT_EQ(h.type, FrameType::Open);
  EXPECT_FALSE(h.isAnswer());
  EXPECT_EQ(Bytes(p.begin(), p.end()), payload);
}

TEST(Payloads, RoundTrip) {
  std::uint8_t buf[5] = {1, 2, 3, 4, 5};
  Request q;
  q.type = RequestType::Set;
  q.oid = OID_WLAN_SSID;
  q.buffer = buf;
  q.length = 5;
  Bytes wire = encodeRequest(77, q);  // decoded views point into it
  auto m = decodeRequest(wire);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->handle, 77);
  EXPECT_EQ(m->type, RequestType::Set);
  EXPECT_EQ(m->oid, OID_WLAN_SSID);
  EXPECT_TRUE(m->hasBuffer);
  EXPECT_EQ(Bytes(m->data.begin(), m->data.end()), Bytes(buf, buf + 5));

  // A request without a buffer must stay distinguishable from one with an empty buffer, so the
  // presence flag is checked apart from the data.
  Request none;
  none.type = RequestType::Set;
  Bytes wireNone = encodeRequest(1, none);
  auto n = decodeRequest(wireNone);
  ASSERT_TRUE(n);
  EXPECT_FALSE(n->hasBuffer);
  EXPECT_TRUE(n->data.empty());

  // The same request now serves as an answer, still with its 5-byte buffer. All 5 bytes come back
  // although only 3 are reported as transferred and the status is a failure: the data follows the
  // buffer length, not the count.
  q.type = RequestType::Query;
  q.bytesTransferred = 3;
  q.bytesNeeded = 9;
  Bytes wireAnswer = encodeRequestAnswer(Status::InvalidLength, q);
  auto a = decodeRequestAnswer(wireAnswer);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, Status::InvalidLength);
  EXPECT_EQ(a->bytesTransferred, 3u);
  EXPECT_EQ(a->bytesNeeded, 9u);
  EXPECT_EQ(a->data.size(), 5u);

  auto devs = std::vector<DeviceRecord>{testing::FixtureDriver::defaultDevice(0),
                                        testing::FixtureDriver::defaultDevice(1)};
  // The encoded bytes are a temporary here, gone after this statement, so the decoded records must
  // own their strings.
  auto d = decodeDevices(encodeDevices(devs));
  ASSERT_TRUE(d);
  ASSERT_EQ(d->size(), 2u);
  EXPECT_EQ((*d)[1].netCfgInstanceId, devs[1].netCfgInstanceId);
  EXPECT_EQ((*d)[0].hardwareIds, devs[0].hardwareIds);

  auto ev = decodeEvent(encodeEvent(DeviceEvent{DeviceEvent::Kind::Removal, devs[1]}));
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->kind, DeviceEvent::Kind::Removal);
  EXPECT_EQ(ev->device.instanceId, devs[1].instanceId);

  testing::FixtureDriver f;
  auto ip = decodeIpAdapters(encodeIpAdapters(f.ipAdapters()));
  ASSERT_TRUE(ip);
  ASSERT_EQ(ip->size(), 1u);
  EXPECT_EQ((*ip)[0].addresses.size(), 2u);
  EXPECT_EQ((*ip)[0].addresses[1].mask, "255.0.0.0");
  EXPECT_TRUE((*ip)[0].dhcpEnabled);
  EXPECT_EQ((*ip)[0].index, 3u);
  // The empty string in the middle must survive as an entry of its own, neither dropped nor taken
  // as the end of the list.
  EXPECT_EQ(decodeStrings(encodeStrings({"a", "", "c"})), (std::vector<std::string>{"a", "", "c"}));
  // The value FixtureDriver::open() returns for an unknown name has to keep its sign across the
  // wire.
  EXPECT_EQ(decodeHandle(encodeHandle(-1)), -1);
}

// Every payload decoder refuses every truncation and any trailing byte.
TEST(Payloads, TruncatedOrPaddedPayloadsAreRefused) {
  std::uint8_t buf[3] = {1, 2, 3};
  Request q;
  q.buffer = buf;
  q.length = 3;
  testing::FixtureDriver f;
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<bool(std::span<const std::uint8_t>)> decode;
  } cases[] = {
      {"request", encodeRequest(5, q), [](auto b) { return decodeRequest(b).has_value(); }},
      {"answer", encodeRequestAnswer(Status::Success, q), [](auto b) { return decodeRequestAnswer(b).has_value(); }},
      {"string", encodeString("abc"), [](auto b) { return decodeString(b).has_value(); }},
      {"handle", encodeHandle(3), [](auto b) { return decodeHandle(b).has_value(); }},
      {"devices", encodeDevices({testing::FixtureDriver::defaultDevice()}),
       [](auto b) { return decodeDevices(b).has_value(); }},
      {"ip", encodeIpAdapters(f.ipAdapters()), [](auto b) { return decodeIpAdapters(b).has_value(); }},
      {"event", encodeEvent(DeviceEvent{DeviceEvent::Kind::Arrival, testing::FixtureDriver::defaultDevice()}),
       [](auto b) { return decodeEvent(b).has_value(); }},
  };
  for (const auto& c : cases) {
    // The untouched payload has to decode first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(c.decode(c.bytes)) << c.what;
    // Starts at zero, so an empty payload is refused as well. Each cut is a view of exactly n
    // bytes.
    for (std::size_t n = 0; n < c.bytes.size(); ++n)
      ASSERT_FALSE(c.decode({c.bytes.data(), n})) << c.what << " cut at " << n;
    Bytes padded = c.bytes;
    padded.push_back(0);
    EXPECT_FALSE(c.decode(padded)) << c.what << " padded";
  }
}

// Each payload is complete field by field but contradicts itself or holds an impossible value,
// which a check for truncation alone would let through.
TEST(Payloads, RequestWhoseDataDisagreesWithItsLengthIsRefused) {
  // handle, type, oid, length 10, buffer present, but only 4 data bytes.
  Writer w;
  w.u64(1);
  w.u32(0);
  w.u32(OID_WLAN_INTERFACE_VERSION);
  w.u32(10);
  w.u8(1);
  w.bytes(Bytes{1, 2, 3, 4});
  EXPECT_FALSE(decodeRequest(w.data()));

  Writer nobuf;  // no buffer but data
  nobuf.u64(1);
  nobuf.u32(0);
  nobuf.u32(OID_WLAN_INTERFACE_VERSION);
  nobuf.u32(0);
  nobuf.u8(0);
  nobuf.bytes(Bytes{1});
  EXPECT_FALSE(decodeRequest(nobuf.data()));

  Writer badType;
  badType.u64(1);
  // The type is the one bad field: length 0, no buffer and no data agree with each other, so the
  // refusal can only come from the 2.
  badType.u32(2);
  badType.u32(0);
  badType.u32(0);
  badType.u8(0);
  badType.u32(0);
  EXPECT_FALSE(decodeRequest(badType.data()));

  Writer badStatus;  // a status no driver gives
  badStatus.u32(99);
  badStatus.u32(0);
  badStatus.u32(0);
  badStatus.u32(0);
  EXPECT_FALSE(decodeRequestAnswer(badStatus.data()));

  Writer manyItems;  // a list count that no payload of this size can hold
  manyItems.u32(0xFFFFFFFF);
  // Only the four count bytes exist. A decoder that reserved room for the claimed count before
  // comparing it with the bytes left would ask for over four billion entries.
  EXPECT_FALSE(decodeDevices(manyItems.data()));
  EXPECT_FALSE(decodeStrings(manyItems.data()));
}

}  // namespace
}  // namespace wc::ndis::proto
