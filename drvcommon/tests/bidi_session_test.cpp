// The pipe client and the conversation against a scripted stand-in for the
// monitor's pipe server.
#include "drvcommon/bidi_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/machine/test_machine.h"
#include "support/scripted_pipe_server.h"
#include "support/test_machine_printers.h"

namespace qv::drv::bidi_session_test {
namespace {

using testing::Bytes;
using testing::pipeReply;
using testing::ScriptedPipeServer;

const Bytes kStatusReply = {0xA5, 0x00, 0x0B, 0x40, 0xE0, 0x81, 0x00, 0xFF,  // status reply
                            0x00, 0x01, 0x00, 0x11, 0x01, 0x04};              // one field: 17 = 4
const BYTE kStatusQuery[] = {3, 0x81, 0x00, 0xFF};

BidiPacket statusQuery() {
  BidiPacket p;
  p.BuildHeader(kClassHost, kCommandAttributes, kStatusQuery);
  return p;
}

class Conversation : public ::testing::Test {
 protected:
  void SetUp() override { testing::addTestPrinter(printer_); }
  BidiSession session() {
    BidiSession s(nullptr);
    s.InitFromName(printer_.name.c_str());
    return s;
  }

  platform::ScopedMachine machine_;
  testing::TestPrinter printer_;
};

TEST(PipeClient, NamesAndLimits) {
  PipeName n;
  ASSERT_TRUE(n.Build(u"USB001"));
  EXPECT_EQ(n.pipe, u"\\\\.\\pipe\\Daltrop Inkjet Printer Pipe USB001");
  const std::u16string longest(kMaxPipeNameChars - kPipeNamePrefix.size(), u'p');
  EXPECT_TRUE(n.Build(longest));
  EXPECT_FALSE(n.Build(longest + u"p"));
  EXPECT_TRUE(n.pipe.empty());

  // A port past the pipe-name limit fails cleanly, as a pipe nobody serves.
  platform::ScopedMachine machine;
  PipeClient client(nullptr, longest + u"p");
  EXPECT_FALSE(client.valid());
  BYTE reply[16];
  DWORD size = sizeof reply;
  const BYTE req[] = {1};
  EXPECT_EQ(client.Transact(req, 1, reply, &size), PIPE_ABSENT);
}

TEST(PipeClient, TransactFramingAndResults) {
  platform::ScopedMachine machine;
  PipeClient none(nullptr, u"LPT9");
  BYTE reply[64];
  DWORD size = sizeof reply;
  const BYTE req[] = {0xA5, 0x00, 0x02};
  // Every failed exchange reports no reply bytes, so a caller that reads the
  // size alone never takes its own room (or stale bytes) for a reply.
  EXPECT_EQ(none.Transact(req, sizeof req, reply, &size), PIPE_ABSENT);  // no monitor: at once
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(none.SendFileRequest(req, sizeof req), PIPE_ABSENT);

  // Argument checks answer before any pipe is opened.
  size = 0;
  EXPECT_EQ(none.Transact(req, sizeof req, reply, &size), PIPE_FAILED);
  size = 4;
  EXPECT_EQ(none.Transact(req, sizeof req, reply, &size), PIPE_FAILED);
  EXPECT_EQ(size, 0u) << "a room only the result code fits";
  size = sizeof reply;
  EXPECT_EQ(none.Transact(req, 0, reply, &size), PIPE_FAILED);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(none.Transact(nullptr, 1, reply, &size), PIPE_FAILED);

  ScriptedPipeServer server(u"USB001", {pipeReply(PIPE_OK_DATA), {0x01, 0x02}, {}, pipeReply(PIPE_OK_DATA, Bytes(100, 7))});
  ASSERT_TRUE(server.listening());
  PipeClient client(nullptr, u"usb001");  // pipe names compare without case
  size = sizeof reply;
  EXPECT_EQ(client.Transact(req, sizeof req, reply, &size), PIPE_OK_DATA);
  EXPECT_EQ(size, 0u);
  size = sizeof reply;
  EXPECT_EQ(client.Transact(req, sizeof req, reply, &size), PIPE_NO_REPLY);  // 2 bytes: no result code
  EXPECT_EQ(size, 0u);
  size = sizeof reply;
  EXPECT_EQ(client.Transact(req, sizeof req, reply, &size), PIPE_LOCAL_FAILURE);  // nothing came back
  EXPECT_EQ(size, 0u);
  size = sizeof reply;
  EXPECT_EQ(client.Transact(req, sizeof req, reply, &size), PIPE_OK_DATA);
  EXPECT_EQ(size, sizeof reply);  // cut to the room

  const auto got = server.requests(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (Bytes{0xEB, 0x03, 0x00, 0x00, 68, 0x00, 0x00, 0x00, 0xA5, 0x00, 0x02}));
}

TEST(PipeClient, BusyPipeHasADeadline) {
  platform::ScopedMachine machine;
  ScriptedPipeServer server(u"USB001", {pipeReply(PIPE_OK_DATA)});
  ASSERT_TRUE(server.listening());
  PipeClient holder(nullptr, u"USB001");
  // Another client holds the one instance and says nothing.
  HANDLE held = CreateFileW(holder.pipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PipeClient client(nullptr, u"USB001");
  client.setBusyDeadline(std::chrono::milliseconds(200));
  BYTE reply[16];
  DWORD size = sizeof reply;
  const BYTE req[] = {1};
  EXPECT_EQ(client.Transact(req, 1, reply, &size), PIPE_BUSY);
  EXPECT_EQ(size, 0u);
  CloseHandle(held);
}

TEST_F(Conversation, TransactSendsTheRequestAndTakesTheMatchingReply) {
  ScriptedPipeServer server(printer_.port, {pipeReply(PIPE_OK_DATA, kStatusReply)});
  BidiSession s = session();
  ASSERT_NE(s.client(), nullptr);
  BidiPacket request = statusQuery();
  BidiPacket reply;
  DWORD result = 0;
  EXPECT_EQ(s.Query(request, reply, &result), 1);
  EXPECT_EQ(result, PIPE_OK_DATA);
  EXPECT_EQ(reply.GetFieldValue(17, 0), 4u);

  Bytes want = {0xEB, 0x03, 0x00, 0x00, 0x04, 0x08, 0x00, 0x00};  // 1003, room 2048 + 4
  for (char16_t c : printer_.name) {
    want.push_back(static_cast<BYTE>(c));
    want.push_back(static_cast<BYTE>(c >> 8));
  }
  want.insert(want.end(), {0x00, 0x00, 0xA5, 0x00, 0x05, 0x50, 0xE0, 0x81, 0x00, 0xFF});
  const auto got = server.requests(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], want);
}

TEST_F(Conversation, RepliesThatDoNotAnswer) {
  Bytes continued = kStatusReply;
  continued[3] |= kClassContinued;
  Bytes otherSignature = kStatusReply;
  otherSignature[7] = 0x01;
  const Bytes shortByOne(kStatusReply.begin(), kStatusReply.end() - 1);
  Bytes afterNoise(2 + kStatusReply.size(), 0);
  std::copy(kStatusReply.begin(), kStatusReply.end(), afterNoise.begin() + 2);
  struct Case { const char* label; Bytes reply; DWORD result; BOOL ok; bool stored; };
  const Case cases[] = {
      {"1006 without a packet", pipeReply(PIPE_OK_DATA, {0x00, 0x01, 0x02}), PIPE_OK_DATA, TRUE, false},
      {"other signature", pipeReply(PIPE_OK_DATA, otherSignature), PIPE_OK_DATA, FALSE, false},
      {"continued", pipeReply(PIPE_OK_DATA, continued), PIPE_OK_DATA, FALSE, true},
      {"packet one byte short", pipeReply(PIPE_OK_DATA, shortByOne), PIPE_OK_DATA, FALSE, false},
      {"packet after noise", pipeReply(PIPE_OK_DATA, afterNoise), PIPE_OK_DATA, TRUE, true},
      {"printer busy", pipeReply(PIPE_BUSY, kStatusReply), PIPE_BUSY, FALSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedPipeServer server(printer_.port, {c.reply});
    BidiSession s = session();
    BidiPacket request = statusQuery();
    BidiPacket reply;
    reply.BuildHeader(0x40, 0x01, std::vector<BYTE>{0});  // must be cleared
    DWORD result = 0;
    EXPECT_EQ(s.Transact(request, reply, &result), c.ok);
    EXPECT_EQ(result, c.result);
    if (c.result == PIPE_OK_DATA) {
      EXPECT_EQ(!reply.empty(), c.stored);
    }
  }
  ScriptedPipeServer server(printer_.port, {pipeReply(PIPE_OK_DATA)});
  BidiSession s = session();
  BidiPacket request = statusQuery();
  BidiPacket reply;
  DWORD result = 0;
  EXPECT_EQ(s.Query(request, reply, &result), 0);  // success, but no fields

  BidiSession unknown(nullptr);
  unknown.InitFromName(u"No such printer");
  EXPECT_EQ(unknown.client(), nullptr);
  EXPECT_FALSE(unknown.Transact(request, reply, &result));
}

TEST_F(Conversation, SendFileTellsTheUserOnce) {
  struct Case { DWORD result; BOOL ok; const char16_t* text; };
  const Case cases[] = {
      {PIPE_OK, TRUE, nullptr},
      {PIPE_BUSY, FALSE, u"This functionality is not available while printer is busy."},
      {PIPE_FAILED, FALSE, u"Communication Not Available"},
      {PIPE_NO_PORT, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    ScriptedPipeServer server(printer_.port, {pipeReply(c.result, {0, 0, 0, 0})});
    platform::dialogs::ScriptedAnswers answers({IDOK}, [](const platform::dialogs::ShownBox&) { ADD_FAILURE(); });
    BidiSession s = session();
    EXPECT_EQ(s.SendFile(u"C:\\maint\\clean.prn"), c.ok);
    const auto shown = answers.shown();
    ASSERT_EQ(shown.size(), c.text ? 1u : 0u);
    if (c.text) {
      EXPECT_EQ(shown[0].text, c.text);
      EXPECT_EQ(shown[0].caption, printer_.name);
      EXPECT_EQ(shown[0].type & MB_TYPEMASK, MB_OK);
      EXPECT_FALSE(shown[0].hadOwner);
    }
    const auto got = server.requests(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 0xEA);  // 1002
    EXPECT_EQ(got[0].size(), 4 + 2 * (printer_.name.size() + 1) + 2 * (std::u16string_view(u"C:\\maint\\clean.prn").size() + 1));
  }
}

TEST_F(Conversation, QueryStatusField) {
  const Bytes cut = {0xA5, 0x00, 0x09, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13, 0x04, 0x12, 0x34};
  const Bytes whole = {0xA5, 0x00, 0x0A, 0x40, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13, 0x02, 0x12, 0x34};
  ScriptedPipeServer server(printer_.port, {pipeReply(PIPE_OK_DATA, cut), pipeReply(PIPE_OK_DATA, whole)});
  DWORD value = 0;
  // Declared 9 covers only two of the field's four value bytes: no field.
  EXPECT_EQ(QueryStatusField(nullptr, printer_.name.c_str(), nullptr, 0x13, &value), 0);
  EXPECT_EQ(value, kNoFieldValue);
  EXPECT_EQ(QueryStatusField(nullptr, printer_.name.c_str(), nullptr, 0x13, &value), 1);
  EXPECT_EQ(value, 0x1234u);
  const auto got = server.requests(2);
  ASSERT_EQ(got.size(), 2u);
  const Bytes tail(got[0].end() - 10, got[0].end());
  EXPECT_EQ(tail, (Bytes{0xA5, 0x00, 0x07, 0x50, 0xE0, 0x81, 0x00, 0x02, 0x00, 0x13}));
  EXPECT_EQ(QueryStatusField(nullptr, nullptr, nullptr, 0x13, &value), 0);
}

}  // namespace
}  // namespace qv::drv::bidi_session_test
