#include "drvcommon/bidi_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::drv {
namespace {

using Bytes = std::vector<BYTE>;

Bytes bytesOf(const BidiPacket& p) { return Bytes(p.bytes().begin(), p.bytes().end()); }

BidiPacket parsed(const Bytes& b) {
  BidiPacket p;
  p.Parse(b.data(), b.size());
  return p;
}

const BYTE kStatusQuery[] = {3, 0x81, 0x00, 0xFF};
const BYTE kSetRequest[] = {3, 0x81, 0x00, 0x01};

TEST(BidiPacket, BuildsRequests) {
  BidiPacket p;
  ASSERT_TRUE(p.BuildHeader(0x50, 0xE0, kStatusQuery));
  EXPECT_EQ(bytesOf(p), (Bytes{0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF}));

  // The kd CMYK cartridge set: left colour (0x50), right black (0x30).
  ASSERT_TRUE(p.BuildHeader(0x50, 0xE0, kSetRequest));
  const BidiField cart[] = {BidiField::number(256, 1, 0x50), BidiField::number(512, 1, 0x30)};
  EXPECT_TRUE(p.AppendFields(cart, 2));
  EXPECT_EQ(bytesOf(p), (Bytes{0xA5, 0x00, 0x0F, 0x50, 0xE0, 0x81, 0x00, 0x01,  // head, set request
                               0x00, 0x02,                                      // two fields
                               0x01, 0x00, 0x01, 0x50,                          // 256: left colour
                               0x02, 0x00, 0x01, 0x30}));                       // 512: right black

  // One-attribute query: header, then the 2-byte identifier.
  const BYTE oneAttr[] = {3, 0x81, 0x00, 0x02};
  ASSERT_TRUE(p.BuildHeader(0x50, 0xE0, oneAttr));
  const BYTE id[] = {0x00, 0x11};
  EXPECT_TRUE(p.AppendBytes(id, 2));
  EXPECT_EQ(bytesOf(p), (Bytes{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x11}));

  // A counted append takes the bytes after its length byte.
  const BYTE counted[] = {2, 0xAB, 0xCD};
  EXPECT_TRUE(p.AppendBytes(counted, 0));
  EXPECT_EQ(p.used(), 12);
  EXPECT_EQ(p.bytes()[11], 0xCD);
  EXPECT_EQ(p.bytes()[2], 9);

  const BYTE tooLong[] = {4, 1, 2, 3, 4};
  EXPECT_FALSE(p.BuildHeader(0x50, 0xE0, tooLong));
  EXPECT_TRUE(p.empty());
}

TEST(BidiPacket, FieldsFitBelowSixtyFourBytes) {
  BidiPacket p;
  ASSERT_TRUE(p.BuildHeader(0x50, 0xE0, kSetRequest));
  std::vector<BidiField> fields;
  for (WORD i = 0; i < 6; ++i) fields.push_back(BidiField::number(1024 + i, 4, i));
  EXPECT_TRUE(p.AppendFields(fields.data(), 6));
  EXPECT_EQ(p.used(), 52);
  fields.push_back(BidiField::number(1030, 4, 6));
  ASSERT_TRUE(p.BuildHeader(0x50, 0xE0, kSetRequest));
  EXPECT_TRUE(p.AppendFields(fields.data(), 7));
  EXPECT_EQ(p.used(), 59);
  fields.push_back(BidiField::number(1031, 4, 7));
  fields.push_back(BidiField::number(17, 1, 1));
  ASSERT_TRUE(p.BuildHeader(0x50, 0xE0, kSetRequest));
  EXPECT_FALSE(p.AppendFields(fields.data(), 9));  // stops at the eighth
  EXPECT_EQ(p.used(), 59);
  EXPECT_EQ(p.bytes()[9], 7);  // field count

  // The pointer list skips the field that does not fit and tries the rest.
  ASSERT_TRUE(p.BuildHeader(0x50, 0xE0, kSetRequest));
  std::vector<const BidiField*> list;
  for (const BidiField& f : fields) list.push_back(&f);
  list.push_back(nullptr);
  EXPECT_FALSE(p.AppendFieldList(list.data()));
  EXPECT_EQ(p.used(), 63);
  EXPECT_EQ(p.bytes()[9], 8);
  EXPECT_EQ(p.bytes()[2], 60);
}

TEST(BidiPacket, ParsesReplyFields) {
  const Bytes reply = {0xA5, 0x00, 0x17, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x04,  // status reply, 4 fields
                       0x00, 0x11, 0x01, 0x04,                                      // 17 = 4
                       0x00, 0x12, 0x02, 0x12, 0x34,                                // 18 = 0x1234
                       0x04, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02,                    // 1024 = 0x10002
                       0x05, 0x00, 0x03, 0x41, 0x42, 0x43};                         // 1280, 3 raw bytes
  // Declared 0x17 covers up to 1024's value; the last field lies past it.
  BidiPacket p = parsed(reply);
  EXPECT_EQ(p.used(), 26);
  EXPECT_EQ(p.ParseFields(), 3);
  EXPECT_EQ(p.GetFieldValue(17, 99), 4u);
  EXPECT_EQ(p.GetFieldValue(18, 99), 0x1234u);
  EXPECT_EQ(p.GetFieldValue(1024, 99), 0x10002u);
  EXPECT_EQ(p.GetFieldValue(1280, 99), 99u);

  Bytes whole = reply;
  whole[2] = static_cast<BYTE>(reply.size() - 3);
  p = parsed(whole);
  EXPECT_EQ(p.ParseFields(), 4);
  WORD n = 0;
  const BidiField* f = p.GetFields(&n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(f[3].bytes, (Bytes{0x41, 0x42, 0x43}));
  EXPECT_EQ(p.GetFieldValue(1280, 99), 99u);  // a 3-byte value is no number

  // Deep copy: the copy's raw value survives the original's clearing.
  BidiPacket copy;
  copy = p;
  p.Clear();
  EXPECT_EQ(copy.GetFields(&n)[3].bytes, (Bytes{0x41, 0x42, 0x43}));
  EXPECT_EQ(p.GetFields(&n), nullptr);
  EXPECT_EQ(n, 0);
}

TEST(BidiPacket, RejectsMalformedInput) {
  struct Case { const char* name; Bytes bytes; WORD used; WORD fields; };
  const Case cases[] = {
      {"empty", {}, 0, 0},
      {"four bytes", {0xA5, 0x00, 0x01, 0x40}, 0, 0},
      {"no start byte", {0xA4, 0x00, 0x05, 0x40, 0xE0, 0x81, 0x00, 0xFF}, 0, 0},
      {"declared past the bytes", {0xA5, 0x00, 0x40, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x11, 0x01}, 13, 0},
      {"count above the bytes", {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x11, 0x01, 0x04}, 14, 1},
      {"field size past the end", {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x11, 0xF0, 0x04}, 14, 0},
      {"count cut off", {0xA5, 0x00, 0x06, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00}, 9, 0},
      {"one field cut", {0xA5, 0x00, 0x05, 0x40, 0x05, 0x00, 0x00, 0x11}, 8, 0},
      {"unknown signature", {0xA5, 0x00, 0x08, 0x40, 0xE0, 0x99, 0x00, 0x02, 0x00, 0x11, 0x01, 0x04}, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BidiPacket p = parsed(c.bytes);
    EXPECT_EQ(p.used(), c.used);
    EXPECT_EQ(p.ParseFields(), c.fields);
  }

  // A declared length past the 2048-byte buffer is clamped to it.
  Bytes huge(4000, 0);
  huge[0] = 0xA5;
  huge[1] = 0xFF;
  huge[2] = 0xFF;
  huge[4] = 0xE0;
  BidiPacket p = parsed(huge);
  EXPECT_EQ(p.used(), kMaxPacketBytes);
  EXPECT_FALSE(p.AppendBytes(huge.data(), 1));
  EXPECT_EQ(p.used(), kMaxPacketBytes);
}

TEST(BidiPacket, MatchesByCommandAndSignature) {
  BidiPacket request;
  ASSERT_TRUE(request.BuildHeader(0x50, 0xE0, kStatusQuery));
  struct Case { const char* name; Bytes reply; BYTE requestClass; BOOL want; };
  const Case cases[] = {
      {"same", {0xA5, 0x00, 0x07, 0x40, 0xE0, 0x81, 0x00, 0xFF, 0x00, 0x00}, 0x50, TRUE},
      {"other signature", {0xA5, 0x00, 0x05, 0x40, 0xE0, 0x81, 0x00, 0x01}, 0x50, FALSE},
      {"other length", {0xA5, 0x00, 0x04, 0x40, 0xE0, 0x73, 0x01}, 0x50, FALSE},
      {"other length, any allowed", {0xA5, 0x00, 0x04, 0x40, 0xE0, 0x73, 0x01}, 0xD0, TRUE},
      {"other command", {0xA5, 0x00, 0x05, 0x40, 0x05, 0x00, 0x00, 0x00}, 0xD0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BidiPacket r = request;
    r.setClassBits(c.requestClass);
    EXPECT_EQ(parsed(c.reply).Matches(r), c.want);
  }
}

}  // namespace
}  // namespace qv::drv
