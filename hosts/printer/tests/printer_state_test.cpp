// The simulated printer without its socket: how it cuts the host's stream
// and what it answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printersim/host_stream.h"
#include "printersim/printer_state.h"

namespace qv::printersim {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kStartDoc{0x1B, 0x2A, 0x80, 0x00, 0x00, 0x00, 0x00, 0xAA};
const Bytes kEndDoc{0x1B, 0x2A, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAC};
const Bytes kPing{0xA5, 0x00, 0x08, 0x50, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x5A};
const Bytes kReportOn{0xA5, 0x00, 0x06, 0x50, 0xE0, 0x73, 0x01, 0x01, 0x10};
const Bytes kEndPacket{0xA5, 0x00, 0x06, 0x40, 0xE0, 0x73, 0x01, 0x01, 0x00};
const Bytes kJobEndQuery{0xA5, 0x00, 0x08, 0x50, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

class Recorder : public HostStreamSink {
 public:
  void onPacket(std::span<const uint8_t> p) override { log += "packet" + std::to_string(p.size()) + " "; }
  void onPrintData(std::span<const uint8_t> d, bool opens) override {
    log += std::string(opens ? "open" : "") + "data" + std::to_string(d.size()) + " ";
    data.insert(data.end(), d.begin(), d.end());
  }
  void onDocumentEnd() override { log += "end "; }
  void onDiscarded(size_t n) override { log += "stray" + std::to_string(n) + " "; }
  void onPadding(size_t n) override { log += "pad" + std::to_string(n) + " "; }
  void onEject() override { log += "eject "; }
  std::string log;
  Bytes data;
};

struct StreamCase {
  const char* name;
  Bytes bytes;
  size_t split;  // fed in two calls, cut here
  const char* want;
};

TEST(HostStream, CutsPacketsPaddingAndDocuments) {
  const StreamCase cases[] = {
      {"packet, padding, document, packet", join({kPing, {0, 0, 0}, kStartDoc, {0xA5, 0x00}, kEndDoc, kPing}), 0,
       "packet11 pad3 opendata18 end packet11 "},
      {"packet cut in its head", join({kPing, kPing}), 13, "packet11 packet11 "},
      {"document cut in its end unit", join({kStartDoc, kEndDoc, {0}}), 12, "opendata12 data4 end pad1 "},
      {"0xA5 inside a document is data", join({kStartDoc, kPing, kEndDoc}), 0, "opendata27 end "},
      {"stray start byte with a length too short", Bytes{0xA5, 0x00, 0x00, 0x00, 0xA5, 0x00, 0x02, 0x40, 0x03}, 0,
       "stray1 pad2 pad1 packet5 "},
      {"stray start byte with a length too long", join({{0xA5, 0xFF, 0xFF}, kPing}), 0,
       "stray1 opendata2 data11 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    HostStream s(r);
    const auto all = std::span<const uint8_t>(c.bytes);
    EXPECT_EQ(s.feed(all.first(c.split)), c.split);
    EXPECT_EQ(s.feed(all.subspan(c.split)), all.size() - c.split);
    EXPECT_EQ(r.log, c.want);
  }
}

// A job for a printer without a bidirectional channel ends in an end
// packet and a 64 KiB eject buffer: zeros, then the model's eject command.
const Bytes kEject{0x1B, 0x22, 0x80, 0x41, 0xA0, 0x00, 0x00, 0x83};
const Bytes kSpoolEndPacket{0xA5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00, 0x00, 0x01};

Bytes ejectBuffer() {
  Bytes b(65536 - kEject.size(), 0);
  b.insert(b.end(), kEject.begin(), kEject.end());
  return b;
}

TEST(HostStream, TheEjectBufferEndsAJobAndOpensNoDocument) {
  const Bytes job = join({kStartDoc, kEndDoc, kSpoolEndPacket, ejectBuffer()});
  // A document's first bytes match the eject command's first byte: they
  // reach the sink as a piece of their own.
  const StreamCase cases[] = {
      {"one job", job, 0, "opendata2 data14 end packet9 pad65528 eject "},
      {"cut inside the eject command", job, job.size() - 3, "opendata2 data14 end packet9 pad65528 eject "},
      {"two jobs back to back", join({job, job}), 0,
       "opendata2 data14 end packet9 pad65528 eject opendata2 data14 end packet9 pad65528 eject "},
      {"a document that begins like the eject command", join({Bytes{0x1B, 0x22, 0x80, 0x07}, kEndDoc}), 2,
       "opendata4 data8 end "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    HostStream s(r);
    s.setEjectCommand(kEject);
    const auto all = std::span<const uint8_t>(c.bytes);
    EXPECT_EQ(s.feed(all.first(c.split)), c.split);
    EXPECT_EQ(s.feed(all.subspan(c.split)), all.size() - c.split);
    EXPECT_EQ(r.log, c.want);
    EXPECT_FALSE(s.inDocument());
  }
}

TEST(HostStream, StopsAtTheDataLimitAndGoesOnWhereItStopped) {
  Recorder r;
  HostStream s(r);
  const Bytes stream = join({kPing, kStartDoc, kEndDoc});
  EXPECT_EQ(s.feed(stream, 5), kPing.size() + 5);
  EXPECT_EQ(s.feed(std::span<const uint8_t>(stream).subspan(kPing.size() + 5), 0), 0u);
  EXPECT_EQ(s.feed(std::span<const uint8_t>(stream).subspan(kPing.size() + 5)), 11u);
  EXPECT_EQ(r.data, join({kStartDoc, kEndDoc}));
  EXPECT_EQ(r.log, "packet11 opendata5 data11 end ");
}

TEST(HostStream, FlushesACancelledDocumentAsCommands) {
  Recorder r;
  HostStream s(r);
  s.feed(kStartDoc);
  s.cancelDocument();
  const Bytes rest = join({{0x12, 0x34}, {0, 0}, kPing});
  EXPECT_EQ(s.feed(rest), rest.size());
  EXPECT_EQ(r.log, "opendata8 stray2 pad2 packet11 ");
}

// The document's print data read a word at a time and a byte at a time stop
// at the same byte, fed whole or in pieces that cut the end unit and the
// host's flush run.
TEST(HostStream, FindsADocumentsEndAndTheHostsFlushAsTheByteLoopDoes) {
  const Bytes run(kHostFlushZeros, 0);
  Bytes noisy(300000);
  uint32_t seed = 12345;
  for (uint8_t& b : noisy) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t r = seed >> 16;
    b = r % 5 == 0 ? 0 : r % 7 == 0 ? 0xAC : static_cast<uint8_t>(r);
  }
  std::fill_n(noisy.begin() + 100000, kHostFlushZeros - 1, 0);
  std::fill_n(noisy.begin() + 200000, kHostFlushZeros + 3, 0);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"end unit", join({kStartDoc, {1, 2, 0xAC}, kEndDoc, {9, 9}})},
      {"end unit after zeros", join({{0, 0, 0}, kEndDoc})},
      {"flush run exactly", join({kStartDoc, run, {7}})},
      {"one zero short of a flush", join({kStartDoc, Bytes(kHostFlushZeros - 1, 0), {7}, run})},
      {"zeros, then an end unit", join({Bytes(kHostFlushZeros - 8, 0), kEndDoc, run})},
      {"noise with both", join({noisy, kEndDoc, noisy})},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{4096}, size_t{65536}, c.bytes.size()}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      DocumentTail fast, plain;
      bool stopped = false;
      for (size_t at = 0; at < c.bytes.size();) {
        const auto bytes = std::span<const uint8_t>(c.bytes).subspan(at, std::min(piece, c.bytes.size() - at));
        const DataScan f = scanDocumentData(bytes, fast);
        const DataScan p = scanDocumentDataReference(bytes, plain);
        ASSERT_EQ(f.taken, p.taken) << "at " << at;
        ASSERT_EQ(f.stop, p.stop) << "at " << at;
        ASSERT_EQ(fast.last8, plain.last8) << "at " << at;
        ASSERT_EQ(fast.count, plain.count) << "at " << at;
        ASSERT_EQ(fast.zeroRun, plain.zeroRun) << "at " << at;
        if (f.stop != DataStop::None) {
          stopped = true;
          fast = plain = {};
        }
        at += f.taken;
      }
      EXPECT_TRUE(stopped);
    }
  }
}

class NoteOutput : public JobOutput {
 public:
  void begin() override { log += "begin "; }
  void data(std::span<const uint8_t> b) override { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void end(bool complete) override { log += complete ? "complete " : "cancelled "; }
  std::string log;
  Bytes bytes;
};

constexpr uint32_t kProductId = 0x0C4D2A16;

Bytes status(uint8_t flushing, uint8_t b22, uint8_t b23) {
  Bytes s{0xA5, 0x00, 0x15, 0x00, 0xF0, 0x73, 0x01};
  s.resize(24, 0);
  s[18] = flushing;
  s[22] = b22;
  s[23] = b23;
  return s;
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> before;  // control commands
  Bytes request;
  Bytes want;
};

TEST(PrinterState, AnswersRequests) {
  const Bytes busy = [] {
    Bytes b{0xA5, 0x00, 0x17, 0x00, 0x05, 0x02, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
    b.resize(26, 0x00);
    return b;
  }();
  Bytes complete = busy;
  std::fill(complete.begin() + 12, complete.end(), 0xFF);
  const AnswerCase cases[] = {
      {"ping: the request with class 0", {}, kPing, {0xA5, 0x00, 0x08, 0x00, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x5A}},
      {"end query echoed", {}, {0xA5, 0x00, 0x06, 0x50, 0x05, 0x01, 0x00, 0x01, 0x00},
       {0xA5, 0x00, 0x06, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00}},
      {"command without reply bit", {}, kEndPacket, {}},
      {"job end with no job: idle", {}, kJobEndQuery, {0xA5, 0x00, 0x06, 0x00, 0x05, 0x02, 0x00, 0x00, 0x01}},
      {"job end after a document of no pages: complete", {},
       join({{0xA5, 0x00, 0x06, 0x50, 0x05, 0x01, 0x00, 0x01, 0x00}, kJobEndQuery}),
       join({{0xA5, 0x00, 0x06, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00}, complete})},
      {"job end after the end unit: complete", {}, join({kStartDoc, kEndDoc, kJobEndQuery}), complete},
      {"printer status", {}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11},
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x00}},
      {"printer status, cover open", {"cover-open"}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11},
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04}},
      {"product id", {}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13},
       {0xA5, 0x00, 0x0C, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13, 0x04, 0x0C, 0x4D, 0x2A, 0x16}},
      {"report on: ready status at once", {}, kReportOn,
       join({status(0, 0, 0), {0xA5, 0x00, 0x06, 0x00, 0xE0, 0x73, 0x01, 0x01, 0x10}})},
      {"field 20 is 1 at first", {}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x14},
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x14, 0x01, 0x01}},
      {"field 20 set to 0 in a RAW packet", {},
       join({{0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x00, 0x14, 0x01, 0x00},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x14}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x14, 0x01, 0x00}},
      {"770 and 772 name one value", {},
       join({{0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x03, 0x02, 0x01, 0x07},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x03, 0x04}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x03, 0x04, 0x01, 0x07}},
      {"new cartridge marked until set to 0", {"cartridges 0x40 0x50"},
       join({{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x02},
             {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x01, 0x02, 0x01, 0x00},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x02},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x01}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x02, 0x01, 0x01,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x02, 0x01, 0x00,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x01, 0x01, 0x40}},
      {"told codes kept; the new mark read under its second id", {"cartridges 0x50 0x30"},
       join({{0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x01, 0x50},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x00},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x02, 0x04},
             {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0x01, 0x00, 0x01, 0x02, 0x02, 0x01, 0x00},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x02, 0x04}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x01, 0x00, 0x01, 0x50,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x02, 0x04, 0x01, 0x01,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x02, 0x04, 0x01, 0x00}},
      {"a field left out", {"omit 1282"}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x05, 0x02},
       {0xA5, 0x00, 0x05, 0x00, 0xE0, 0x81, 0x00, 0x02}},
      {"foreign product id", {"set 19 0x01020304"}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13},
       {0xA5, 0x00, 0x0C, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13, 0x04, 0x01, 0x02, 0x03, 0x04}},
      {"asleep until the start request", {"sleep"},
       join({{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}, {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x83, 0x00, 0x01},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x03,
        0xA5, 0x00, 0x05, 0x00, 0xE0, 0x83, 0x00, 0x01,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x00}},
      {"silent: nothing", {"silent"}, kPing, {}},
      {"silent for one status query, pings not counted", {"silent 1"},
       join({kPing, {0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x00}},
      {"cover closed by hand after two reports", {"cover-open 2"},
       join({{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11},
             {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x00}},
      {"a plain cover-open ends the count", {"cover-open 1", "cover-open"},
       join({{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}, {0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}}),
       {0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04,
        0xA5, 0x00, 0x09, 0x00, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04}},
      {"abort on request", {"abort"}, {}, {0xA5, 0x00, 0x05, 0x00, 0xFF, 0x01, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoteOutput out;
    PrinterState p({kProductId, {}}, out);
    for (const std::string& cmd : c.before) EXPECT_EQ(p.control(cmd), "");
    EXPECT_EQ(p.take(c.request), c.request.size());
    EXPECT_EQ(p.takeOutgoing(), c.want);
  }
  for (const char* refused : {"set 99 1", "set 20 x", "omit", "cartridges 0x50", "cartridges 0x500 0x30",
                               "silent 0", "silent x", "cover-open 1 2"}) {
    NoteOutput out;
    PrinterState p({kProductId, {}}, out);
    EXPECT_NE(p.control(refused), "") << refused;
  }
  // A printer-side cancel leaves the job printing until the flush ends.
  NoteOutput out;
  PrinterState p({kProductId, {}}, out);
  p.take(kStartDoc);
  EXPECT_EQ(p.control("cancel"), "");
  p.take(kJobEndQuery);
  EXPECT_EQ(p.takeOutgoing(), busy);
  p.take(Bytes(2048, 0));
  p.take(kJobEndQuery);
  EXPECT_EQ(p.takeOutgoing(), Bytes({0xA5, 0x00, 0x06, 0x00, 0x05, 0x02, 0x00, 0x00, 0x01}));
}

// The host reads packets in pieces of at most 64 bytes: the status fields
// come in continued pieces that join (the bytes after each piece's first
// five appended) into the whole reply.
TEST(PrinterState, SendsTheStatusFieldsInPiecesTheHostJoins) {
  NoteOutput out;
  PrinterState p({kProductId, {}}, out);
  const Bytes query{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF};
  ASSERT_EQ(p.take(query), query.size());
  const Bytes sent = p.takeOutgoing();
  Bytes joined;
  size_t pieces = 0, length = 0;
  for (size_t at = 0; at < sent.size();) {
    SCOPED_TRACE("piece " + std::to_string(pieces));
    ASSERT_GE(sent.size() - at, 5u);
    ASSERT_EQ(sent[at], 0xA5);
    const size_t total = (size_t{sent[at + 1]} << 8 | sent[at + 2]) + 3;
    ASSERT_LE(total, 64u);
    ASSERT_LE(at + total, sent.size());
    const bool last = at + total == sent.size();
    EXPECT_EQ(sent[at + 3], last ? 0x00 : 0x20) << "continued but the last";
    EXPECT_EQ(sent[at + 4], 0xE0);
    joined.insert(joined.end(), sent.begin() + static_cast<std::ptrdiff_t>(at + (pieces ? 5 : 0)),
                  sent.begin() + static_cast<std::ptrdiff_t>(at + total));
    length = pieces ? length - 2 + (total - 3) : total - 3;
    at += total;
    ++pieces;
  }
  EXPECT_GT(pieces, 1u);
  ASSERT_GE(joined.size(), 10u);
  joined[3] = 0x00;
  // A5, the whole length, class 0, E0 81 00 FF, the field count, then the
  // fields: status 17 first, the product identifier among the rest.
  EXPECT_EQ(length, joined.size() - 3);
  EXPECT_EQ(Bytes(joined.begin() + 4, joined.begin() + 8), Bytes({0xE0, 0x81, 0x00, 0xFF}));
  EXPECT_EQ(Bytes(joined.begin() + 10, joined.begin() + 14), Bytes({0x00, 0x11, 0x01, 0x00}));
  const Bytes productId{0x00, 0x13, 0x04, 0x0C, 0x4D, 0x2A, 0x16};
  EXPECT_NE(std::search(joined.begin(), joined.end(), productId.begin(), productId.end()), joined.end());
  size_t fields = 0;
  for (size_t at = 10; at + 3 <= joined.size(); at += 3 + joined[at + 2]) ++fields;
  EXPECT_EQ(fields, size_t{joined[8]} << 8 | joined[9]);
}

TEST(PrinterState, ReportsEachChangeAndFlushesACancelledJob) {
  NoteOutput out;
  PrinterState p({kProductId, {}}, out);
  p.take(join({kReportOn, kStartDoc}));
  p.takeOutgoing();
  struct Step {
    const char* name;
    std::string command;  // or empty: the bytes below
    Bytes bytes;
    Bytes want;
  };
  const Bytes zeros2048(2048, 0);
  const Bytes cancelDone{0xA5, 0x00, 0x09, 0x00, 0xF0, 0x73, 0x01, 0x00, 0x08, 0x01, 0x00, 0x00};
  const Step steps[] = {
      {"paper out", "paper-out", {}, status(0, 0x80, 0x01)},
      {"paper loaded", "load-paper", {}, status(0, 0, 0)},
      {"cover: no status", "cover-open", {}, {}},
      {"cover closed", "cover-close", {}, {}},
      {"printer-side cancel", "cancel", {}, status(3, 0x80, 0x05)},
      {"data of the cut job is flushed", "", {0x11, 0x22}, {}},
      {"zeros cut by its data count again", "", join({Bytes(2000, 0), {0x33}}), {}},
      {"zeros short of a block", "", Bytes(2047, 0), {}},
      {"the last zero: cancel done, then ready", "", {0}, join({cancelDone, status(0, 0, 0)})},
      {"another cut job", "", kStartDoc, {}},
      {"cancelled again", "cancel", {}, status(3, 0x80, 0x05)},
      {"its own end ends the flush", "", join({{0x44}, kEndDoc}), join({cancelDone, status(0, 0, 0)})},
      {"jam", "jam", {}, status(0, 0x80, 0x02)},
      {"clear", "clear", {}, status(0, 0, 0)},
      {"failure", "failure", {}, status(0, 0x20, 0x00)},
      {"end packet: reporting off", "", kEndPacket, {}},
      {"no status once off", "clear", {}, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    if (!s.command.empty()) {
      EXPECT_EQ(p.control(s.command), "");
    } else {
      EXPECT_EQ(p.take(s.bytes), s.bytes.size());
    }
    EXPECT_EQ(p.takeOutgoing(), s.want);
  }
  EXPECT_EQ(out.log, "begin cancelled begin cancelled ");
  EXPECT_EQ(p.control("cancel"), "no document to cancel");
  EXPECT_NE(p.control("explode"), "");
}

// A job the host cut (at paper out, or deleted in the queue) is flushed
// with zero blocks and no cancel command: the printer leaves the document
// there and is ready for the next one; zeros short of that stay data.
TEST(PrinterState, ZerosFromTheHostFlushTheDocumentItCut) {
  NoteOutput out;
  PrinterState p({kProductId, {}}, out);
  p.take(join({kReportOn, kStartDoc, Bytes(kHostFlushZeros - 1, 0), {0x11}, kEndDoc}));
  EXPECT_EQ(out.log, "begin complete ");
  p.takeOutgoing();
  const Bytes cancelDone{0xA5, 0x00, 0x09, 0x00, 0xF0, 0x73, 0x01, 0x00, 0x08, 0x01, 0x00, 0x00};
  // Fed in blocks as the host writes them, the cut block ending inside one.
  const Bytes cut = join({kStartDoc, {0x1B, 0x2A, 0x90}, Bytes(kHostFlushZeros + 2048 + 100, 0)});
  for (size_t at = 0; at < cut.size(); at += 2048) {
    const auto block = std::span<const uint8_t>(cut).subspan(at, std::min<size_t>(2048, cut.size() - at));
    EXPECT_EQ(p.take(block), block.size());
  }
  EXPECT_EQ(p.takeOutgoing(), join({status(3, 0, 0), cancelDone, status(0, 0, 0)}));
  EXPECT_EQ(out.log, "begin complete begin cancelled ");
  p.take(join({kStartDoc, kEndDoc}));
  EXPECT_EQ(out.log, "begin complete begin cancelled begin complete ");
}

TEST(PrinterState, TakesNoDataWhileOutOfPaperOrCoverOpen) {
  for (const char* fault : {"paper-out", "cover-open"}) {
    SCOPED_TRACE(fault);
    NoteOutput out;
    PrinterState p({kProductId, {}}, out);
    p.planAt(5, fault);
    const Bytes job = join({kStartDoc, kEndDoc});
    ASSERT_EQ(p.take(job), 5u);
    EXPECT_EQ(p.take(std::span<const uint8_t>(job).subspan(5)), 0u);
    EXPECT_EQ(p.printBytes(), 5u);
    EXPECT_EQ(p.control(std::string(fault) == "paper-out" ? "load-paper" : "cover-close"), "");
    EXPECT_EQ(p.take(std::span<const uint8_t>(job).subspan(5)), job.size() - 5);
    EXPECT_EQ(out.bytes, job);
    EXPECT_EQ(out.log, "begin complete ");
  }
}

// A planned disconnect is the host's to run: the printer stops at it and
// hands it over once.
TEST(PrinterState, StopsAtAPlannedDisconnectForItsHost) {
  NoteOutput out;
  PrinterState p({kProductId, {}}, out);
  p.planAt(5, "disconnect");
  const Bytes job = join({kStartDoc, kEndDoc});
  EXPECT_EQ(p.take(job), 5u);
  EXPECT_EQ(p.takeHostCommands(), std::vector<std::string>{"disconnect"});
  EXPECT_TRUE(p.takeHostCommands().empty());
  EXPECT_EQ(PrinterState::refusal("reconnect"), "");
  EXPECT_EQ(p.take(std::span<const uint8_t>(job).subspan(5)), job.size() - 5);
}

TEST(PrinterState, AHostThatGoesAwayEndsItsDocument) {
  NoteOutput out;
  PrinterState p({kProductId, {}}, out);
  p.take(join({kReportOn, kStartDoc, {0xA5}}));
  p.hostGone();
  EXPECT_EQ(out.log, "begin cancelled ");
  EXPECT_TRUE(p.takeOutgoing().empty()) << "nothing said to the old connection is kept";
  p.take(kPing);
  EXPECT_EQ(p.takeOutgoing(), Bytes({0xA5, 0x00, 0x08, 0x00, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x5A}));
}

}  // namespace
}  // namespace qv::printersim
