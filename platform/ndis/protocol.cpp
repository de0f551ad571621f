/*
 * Converts frames and payloads to bytes and back. Each encoder appends fields to a Writer and
 * moves its buffer out; the matching decoder takes them from a Reader in the same order, so the
 * two must change together. Decoders give no result for input that is short, out of range or
 * followed by extra bytes. For a stream, decodeFrame() tells an incomplete frame, worth waiting
 * for, from a broken one.
 */
#include "platform/ndis/protocol.h"

#include <cstring>

#include "platform/base/bytes.h"

namespace wc::ndis::proto {

namespace {

// Relies on Open and Event being the first and last of a gapless range: 0 and 10 are refused. A
// type added after Event must move the upper bound.
bool knownType(std::uint8_t t) { return t >= std::uint8_t(FrameType::Open) && t <= std::uint8_t(FrameType::Event); }

// TransportError must stay the highest status, or valid answers would be refused.
bool validStatus(std::uint32_t s) { return s <= std::uint32_t(Status::TransportError); }

// Same field order as writeDevice(). On false, d may be partly filled, so callers discard it.
bool readDevice(Reader& r, DeviceRecord& d) {
  return r.str(d.instanceId) && r.strings(d.hardwareIds) && r.str(d.driverKeyName) && r.str(d.friendlyName) &&
         r.str(d.description) && r.str(d.netCfgInstanceId);
}

void writeDevice(Writer& w, const DeviceRecord& d) {
  w.str(d.instanceId);
  w.strings(d.hardwareIds);
  w.str(d.driverKeyName);
  w.str(d.friendlyName);
  w.str(d.description);
  w.str(d.netCfgInstanceId);
}

}  // namespace

Decode decodeHeader(std::span<const std::uint8_t> bytes, FrameHeader& out) {
  if (bytes.size() < kHeaderSize) return Decode::NeedMore;
  const std::uint8_t* p = bytes.data();
  if (wc::LoadLe32(p) != kMagic) return Decode::Error;
  std::uint16_t version = wc::LoadLe16(p + 4);
  if (version != kVersion) return Decode::Error;
  if (!knownType(p[6])) return Decode::Error;
  // Flags 0x00 and 0x01 pass; 0x03 is refused because bit 1 has no meaning in this version.
  if ((p[7] & ~kFlagAnswer) != 0) return Decode::Error;
  std::uint32_t len = wc::LoadLe32(p + 12);
  if (len > kMaxPayload) return Decode::Error;
  out.type = FrameType(p[6]);
  out.flags = p[7];
  out.seq = wc::LoadLe32(p + 8);
  out.length = len;
  return Decode::Ok;
}

Decode decodeFrame(std::span<const std::uint8_t> bytes, FrameHeader& header, std::span<const std::uint8_t>& payload,
                   std::size_t& frameSize) {
  // Decoded into a local, so the caller's outputs stay untouched unless the whole frame is there.
  FrameHeader h;
  Decode d = decodeHeader(bytes, h);
  if (d != Decode::Ok) return d;
  // Cannot overflow, since decodeHeader() has limited the length to kMaxPayload. A length of 8
  // gives 24.
  std::size_t total = kHeaderSize + h.length;
  if (bytes.size() < total) return Decode::NeedMore;
  header = h;
  payload = bytes.subspan(kHeaderSize, h.length);
  frameSize = total;
  return Decode::Ok;
}

std::vector<std::uint8_t> encodeFrame(FrameType type, std::uint8_t flags, std::uint32_t seq,
                                      std::span<const std::uint8_t> payload) {
  Writer w;
  w.u32(kMagic);
  // Low byte first, so version 1 goes out as 01 00 and LoadLe16 in decodeHeader() reads it back.
  w.u8(std::uint8_t(kVersion & 0xFF));
  w.u8(std::uint8_t(kVersion >> 8));
  w.u8(std::uint8_t(type));
  w.u8(flags);
  w.u32(seq);
  w.u32(std::uint32_t(payload.size()));
  auto& out = w.data();
  out.insert(out.end(), payload.begin(), payload.end());
  // out is a reference, so without the move the whole buffer would be copied.
  return std::move(out);
}

// ---- Writer / Reader ---------------------------------------------------------

void Writer::u32(std::uint32_t v) {
  std::uint8_t b[4];
  wc::StoreLe32(b, v);
  buf_.insert(buf_.end(), b, b + 4);
}
void Writer::u64(std::uint64_t v) {
  std::uint8_t b[8];
  wc::StoreLe64(b, v);
  buf_.insert(buf_.end(), b, b + 8);
}
// The size goes first and no terminator follows: "abc" becomes 03 00 00 00 61 62 63. Zero bytes
// inside the text survive.
void Writer::str(std::string_view s) {
  u32(std::uint32_t(s.size()));
  buf_.insert(buf_.end(), s.begin(), s.end());
}
void Writer::bytes(std::span<const std::uint8_t> b) {
  u32(std::uint32_t(b.size()));
  buf_.insert(buf_.end(), b.begin(), b.end());
}
// The count, then each string with its own size: {"a", "bc"} takes 4 + 5 + 6 = 15 bytes.
void Writer::strings(const std::vector<std::string>& v) {
  u32(std::uint32_t(v.size()));
  for (const auto& s : v) str(s);
}

bool Reader::u8(std::uint8_t& v) {
  // pos_ never passes the end, so this subtraction cannot wrap. Comparing what is left, here and
  // in the other reads, also avoids a sum of pos_ and a received size that could overflow.
  if (b_.size() - pos_ < 1) return false;
  v = b_[pos_++];
  return true;
}
bool Reader::u32(std::uint32_t& v) {
  if (b_.size() - pos_ < 4) return false;
  v = wc::LoadLe32(b_.data() + pos_);
  pos_ += 4;
  return true;
}
bool Reader::u64(std::uint64_t& v) {
  if (b_.size() - pos_ < 8) return false;
  v = wc::LoadLe64(b_.data() + pos_);
  pos_ += 8;
  return true;
}
// Hands out a view, not a copy, so the bytes under the Reader must outlive it. If the size claims
// 5 bytes and 3 are left, this fails with the size field already consumed; callers give up at the
// first failure.
bool Reader::bytes(std::span<const std::uint8_t>& out) {
  std::uint32_t n;
  if (!u32(n)) return false;
  if (b_.size() - pos_ < n) return false;
  out = b_.subspan(pos_, n);
  pos_ += n;
  return true;
}
bool Reader::str(std::string& s) {
  std::span<const std::uint8_t> b;
  // The limit is checked before the text is copied: 65536 bytes pass, 65537 do not.
  if (!bytes(b) || b.size() > kMaxString) return false;
  s.assign(reinterpret_cast<const char*>(b.data()), b.size());
  return true;
}
bool Reader::strings(std::vector<std::string>& v) {
  std::uint32_t n;
  // Bounds the loop before it starts, whatever count was received.
  if (!u32(n) || n > kMaxListItems) return false;
  v.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string s;
    if (!str(s)) return false;
    v.push_back(std::move(s));
  }
  return true;
}

// ---- payloads ----------------------------------------------------------------

std::vector<std::uint8_t> encodeRequest(std::int64_t handle, const Request& r) {
  Writer w;
  w.u64(std::uint64_t(handle));
  w.u32(std::uint32_t(r.type));
  w.u32(r.oid);
  w.u32(r.length);
  // Tells a null buffer from an empty one. The declared length is sent as it is in both cases, so
  // a null buffer with length 64 arrives as just that.
  w.u8(r.buffer ? 1 : 0);
  if (r.buffer)
    w.bytes({r.buffer, r.length});
  else
    w.u32(0);
  return std::move(w.data());
}

std::optional<RequestMsg> decodeRequest(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  RequestMsg m;
  std::uint64_t h;
  std::uint32_t type;
  std::uint8_t has;
  if (!r.u64(h) || !r.u32(type) || !r.u32(m.oid) || !r.u32(m.length) || !r.u8(has) || !r.bytes(m.data) || !r.done())
    return std::nullopt;
  // Checked before the casts below, so m holds only declared request types and a real yes or no.
  if (type > 1 || has > 1) return std::nullopt;
  m.handle = std::int64_t(h);
  m.type = RequestType(type);
  m.hasBuffer = has == 1;
  // The carried bytes must be exactly the declared buffer.
  if (m.data.size() != (m.hasBuffer ? m.length : 0)) return std::nullopt;
  return m;
}

std::vector<std::uint8_t> encodeRequestAnswer(Status st, const Request& r) {
  Writer w;
  w.u32(std::uint32_t(st));
  w.u32(r.bytesTransferred);
  w.u32(r.bytesNeeded);
  // Returns all r.length bytes, not just bytesTransferred, so the other side can restore the whole
  // buffer as the driver left it, even after a failure.
  if (r.type == RequestType::Query && r.buffer)
    w.bytes({r.buffer, r.length});
  else
    w.u32(0);
  return std::move(w.data());
}

std::optional<RequestAnswer> decodeRequestAnswer(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  RequestAnswer a;
  std::uint32_t st;
  if (!r.u32(st) || !r.u32(a.bytesTransferred) || !r.u32(a.bytesNeeded) || !r.bytes(a.data) || !r.done())
    return std::nullopt;
  // Values above 8 are refused before the cast to Status.
  if (!validStatus(st)) return std::nullopt;
  a.status = Status(st);
  return a;
}

std::vector<std::uint8_t> encodeString(std::string_view s) {
  Writer w;
  w.str(s);
  return std::move(w.data());
}
std::optional<std::string> decodeString(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  std::string s;
  // Bytes left after the string make the payload invalid; the other decoders apply the same rule
  // through done().
  if (!r.str(s) || !r.done()) return std::nullopt;
  return s;
}

std::vector<std::uint8_t> encodeHandle(std::int64_t h) {
  Writer w;
  // Negative handles survive the unsigned trip: -1 is sent as eight FF bytes, and decodeHandle()
  // turns them back into -1.
  w.u64(std::uint64_t(h));
  return std::move(w.data());
}
std::optional<std::int64_t> decodeHandle(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  std::uint64_t h;
  if (!r.u64(h) || !r.done()) return std::nullopt;
  return std::int64_t(h);
}

std::vector<std::uint8_t> encodeStrings(const std::vector<std::string>& v) {
  Writer w;
  w.strings(v);
  return std::move(w.data());
}
std::optional<std::vector<std::string>> decodeStrings(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  std::vector<std::string> v;
  if (!r.strings(v) || !r.done()) return std::nullopt;
  return v;
}

std::vector<std::uint8_t> encodeDevices(const std::vector<DeviceRecord>& v) {
  Writer w;
  w.u32(std::uint32_t(v.size()));
  for (const auto& d : v) writeDevice(w, d);
  return std::move(w.data());
}
std::optional<std::vector<DeviceRecord>> decodeDevices(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  std::uint32_t n;
  // The count is limited before any record is read, and a single bad record discards the whole
  // list.
  if (!r.u32(n) || n > kMaxListItems) return std::nullopt;
  std::vector<DeviceRecord> v;
  for (std::uint32_t i = 0; i < n; ++i) {
    DeviceRecord d;
    if (!readDevice(r, d)) return std::nullopt;
    v.push_back(std::move(d));
  }
  if (!r.done()) return std::nullopt;
  return v;
}

std::vector<std::uint8_t> encodeIpAdapters(const std::vector<IpAdapter>& v) {
  Writer w;
  w.u32(std::uint32_t(v.size()));
  for (const auto& a : v) {
    w.str(a.name);
    w.str(a.description);
    // The addresses are pairs, so their count is written here by hand; the gateways below go
    // through strings(), which writes its own.
    w.u32(std::uint32_t(a.addresses.size()));
    for (const auto& e : a.addresses) {
      w.str(e.address);
      w.str(e.mask);
    }
    w.strings(a.gateways);
    w.u8(a.dhcpEnabled ? 1 : 0);
    w.u32(a.index);
  }
  return std::move(w.data());
}
std::optional<std::vector<IpAdapter>> decodeIpAdapters(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  std::uint32_t n;
  if (!r.u32(n) || n > kMaxListItems) return std::nullopt;
  std::vector<IpAdapter> v;
  for (std::uint32_t i = 0; i < n; ++i) {
    IpAdapter a;
    std::uint32_t na;
    // The limit on addresses applies to each adapter separately.
    if (!r.str(a.name) || !r.str(a.description) || !r.u32(na) || na > kMaxListItems) return std::nullopt;
    for (std::uint32_t j = 0; j < na; ++j) {
      IpAddressEntry e;
      if (!r.str(e.address) || !r.str(e.mask)) return std::nullopt;
      a.addresses.push_back(std::move(e));
    }
    std::uint8_t dhcp;
    // The flag must be exactly 0 or 1, as the encoder writes it.
    if (!r.strings(a.gateways) || !r.u8(dhcp) || dhcp > 1 || !r.u32(a.index)) return std::nullopt;
    a.dhcpEnabled = dhcp == 1;
    v.push_back(std::move(a));
  }
  if (!r.done()) return std::nullopt;
  return v;
}

std::vector<std::uint8_t> encodeEvent(const DeviceEvent& e) {
  Writer w;
  // The wire value is chosen here, not cast from the enum, so reordering Kind would not change the
  // format. decodeEvent() holds the reverse mapping.
  w.u32(e.kind == DeviceEvent::Kind::Arrival ? 0 : 1);
  writeDevice(w, e.device);
  return std::move(w.data());
}
std::optional<DeviceEvent> decodeEvent(std::span<const std::uint8_t> payload) {
  Reader r(payload);
  std::uint32_t kind;
  DeviceEvent e;
  // The kind is checked before the device is read, so an unknown kind is refused and not taken for
  // a removal.
  if (!r.u32(kind) || kind > 1 || !readDevice(r, e.device) || !r.done()) return std::nullopt;
  e.kind = kind == 0 ? DeviceEvent::Kind::Arrival : DeviceEvent::Kind::Removal;
  return e;
}

}  // namespace wc::ndis::proto
