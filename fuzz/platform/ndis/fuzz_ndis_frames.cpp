// The driver socket's frame and payload decoders, as both ends run them on a
// byte stream: whatever decodes must encode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/ndis/protocol.h"

using namespace wc::ndis;
using namespace wc::ndis::proto;

namespace {

// The sizes are compared first: std::equal gets no end for b and would read past it if a were
// longer.
void same(const std::vector<std::uint8_t>& a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin())) std::abort();
}

// What the server does with a request frame.
void serverSide(const FrameHeader& h, std::span<const std::uint8_t> p) {
  // For a type without a case here the payload goes to decodeEmpty, and the result is ignored.
  switch (h.type) {
    case FrameType::Open:
      if (auto s = decodeString(p)) same(encodeString(*s), p);
      break;
    case FrameType::Close:
      if (auto v = decodeHandle(p)) same(encodeHandle(*v), p);
      break;
    case FrameType::Request:
      if (auto m = decodeRequest(p)) {
        // The request points into this copy, so buf has to outlive the encodeRequest call below.
        std::vector<std::uint8_t> buf(m->data.begin(), m->data.end());
        Request r;
        r.type = m->type;
        r.oid = m->oid;
        r.length = m->length;
        r.buffer = m->hasBuffer ? (buf.empty() ? nullptr : buf.data()) : nullptr;
        // A payload can say it has a buffer and yet carry no data. The pointer is then null and
        // can no longer express that flag, so the round trip is compared just when flag and
        // pointer agree.
        if (m->hasBuffer == (r.buffer != nullptr)) same(encodeRequest(m->handle, r), p);
      }
      break;
    default:
      (void)decodeEmpty(p);
  }
}

// What the client does with an answer or an event.
void clientSide(const FrameHeader& h, std::span<const std::uint8_t> p) {
  switch (h.type) {
    case FrameType::Open:
      if (auto v = decodeHandle(p)) same(encodeHandle(*v), p);
      break;
    case FrameType::Request:
      if (auto a = decodeRequestAnswer(p)) {
        // The answer is rebuilt as a Request for encodeRequestAnswer: the length comes from the
        // decoded data, the two byte counts are carried over, and an empty buffer becomes a null
        // pointer.
        std::vector<std::uint8_t> buf(a->data.begin(), a->data.end());
        Request r;
        r.type = RequestType::Query;
        r.buffer = buf.empty() ? nullptr : buf.data();
        r.length = std::uint32_t(buf.size());
        r.bytesTransferred = a->bytesTransferred;
        r.bytesNeeded = a->bytesNeeded;
        same(encodeRequestAnswer(a->status, r), p);
      }
      break;
    case FrameType::NetCardPath:
      if (auto s = decodeString(p)) same(encodeString(*s), p);
      break;
    case FrameType::Devices:
      if (auto v = decodeDevices(p)) same(encodeDevices(*v), p);
      break;
    case FrameType::IpAdapters:
      if (auto v = decodeIpAdapters(p)) same(encodeIpAdapters(*v), p);
      break;
    case FrameType::Dns:
      if (auto v = decodeStrings(p)) same(encodeStrings(*v), p);
      break;
    case FrameType::Event:
      if (auto e = decodeEvent(p)) same(encodeEvent(*e), p);
      break;
    default:
      (void)decodeEmpty(p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  // Takes frames off the front until the bytes run out or no whole, valid frame is left there.
  while (!rest.empty()) {
    FrameHeader h;
    std::span<const std::uint8_t> payload;
    std::size_t frameSize = 0;
    if (decodeFrame(rest, h, payload, frameSize) != Decode::Ok) break;
    // Has to come before rest.first(frameSize), which is undefined for a size beyond the span.
    if (frameSize > rest.size() || payload.size() != h.length) std::abort();
    same(encodeFrame(h.type, h.flags, h.seq, payload), rest.first(frameSize));
    // The direction decides how a payload is read: an Open request carries a string, while its
    // answer carries a handle.
    if (h.isAnswer() || h.type == FrameType::Event)
      clientSide(h, payload);
    else
      serverSide(h, payload);
    // Steps over header and payload together, so the next pass starts at the following frame's
    // header.
    rest = rest.subspan(frameSize);
  }
  return 0;
}
