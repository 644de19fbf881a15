// Fuzz target of the support library's readers of outside input: status
// packets received from the printer and private devmodes from documents.
// The first byte picks the reader; the rest is its input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "drvcommon/bidi_packet.h"
#include "drvcommon/bidi_session.h"
#include "drvcommon/private_devmode.h"
#include "fuzz_check.h"

namespace {

using namespace qv::drv;

void fuzzPacket(const uint8_t* data, size_t size) {
  BidiPacket p;
  p.Parse(data, size);
  QV_FUZZ_CHECK(p.used() <= kMaxPacketBytes && p.used() <= size);
  const WORD n = p.ParseFields();
  WORD count = 0;
  const BidiField* f = p.GetFields(&count);
  QV_FUZZ_CHECK(count == n && (n == 0) == (f == nullptr));
  size_t spanned = p.fieldListPosition();
  for (WORD i = 0; i < count; ++i) spanned += kFieldHeadBytes + f[i].size;
  QV_FUZZ_CHECK(spanned <= p.used() || count == 0);
  BidiPacket copy;
  copy = p;
  QV_FUZZ_CHECK(copy.Matches(p));
  // The same bytes as a pipe reply to the status query.
  BidiPacket request;
  const BYTE sig[] = {3, 0x81, 0x00, 0xFF};
  request.BuildHeader(0x50, kCommandAttributes, sig);
  BidiPacket reply;
  if (takeReplyPacket(data, size, request, reply) && !reply.empty()) {
    QV_FUZZ_CHECK(reply.Matches(request) && !(reply.head().classByte & kClassContinued));
    reply.ParseFields();
  }
  // Appending what was received must stay inside the buffer, in both forms:
  // with its count, and length-prefixed where the first byte counts what
  // follows (count 0 asks for that form, so an empty input has no place in it).
  if (size > 0) copy.AppendBytes(data, size);
  if (size > 0 && data[0] < size) copy.AppendBytes(data, 0);
  QV_FUZZ_CHECK(copy.used() <= kMaxPacketBytes);
}

void fuzzDevmode(const uint8_t* data, size_t size) {
  BYTE out[kPrivateDevmodeSize] = {};
  DEVMODEW pubIn{};
  pubIn.dmPrintQuality = static_cast<SHORT>(size ? data[0] - 8 : 0);
  DEVMODEW pubOut{};
  DevmodeParams p{0, &pubIn, &pubOut, data, static_cast<DWORD>(size), out, sizeof out};
  QV_FUZZ_CHECK(DevMode(OEMDM_MERGE, &p, size & 1) == 0);
  PrivateDevmode dm;
  std::memcpy(&dm, out, sizeof dm);
  QV_FUZZ_CHECK(dm.dwSize == kPrivateDevmodeSize && dm.dwValidated == 1);
  QV_FUZZ_CHECK(dm.dwQuality <= 2 && dm.dwPrintQuality <= 3);
  QV_FUZZ_CHECK(pubOut.dmPrintQuality == 300 || pubOut.dmPrintQuality == 600 || pubOut.dmPrintQuality == 1200);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    fuzzPacket(data + 1, size - 1);
  else
    fuzzDevmode(data + 1, size - 1);
  return 0;
}
