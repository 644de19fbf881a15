// Fuzz target of the pipe client's reply frame: whatever a process serving
// the monitor's pipe name answers ([result][data...], cut short, too long or
// empty) must end in a result code and a reply inside the caller's room.
//
// Input: [room selector] then the bytes the server answers, to a transact
// request and then to a send-file request.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drvcommon/pipe_client.h"
#include "fuzz_check.h"
#include "platform/machine/test_machine.h"
#include "support/scripted_pipe_server.h"

namespace {

using namespace qv::drv;

constexpr char16_t kPort[] = u"FUZZ001";
constexpr DWORD kRooms[] = {0, 1, 4, 16, 64, 2048};
constexpr BYTE kGuard = 0xA5;
constexpr size_t kGuardBytes = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qv::platform::ScopedMachine machine;
  if (size == 0) return 0;
  const DWORD room = kRooms[data[0] % (sizeof kRooms / sizeof kRooms[0])];
  const testing::Bytes answer(data + 1, data + size);
  testing::ScriptedPipeServer server(kPort, {answer, answer});
  QV_FUZZ_CHECK(server.listening());
  PipeClient client(nullptr, kPort);
  QV_FUZZ_CHECK(client.valid());

  const std::vector<BYTE> request = BuildPipeRequest(PIPE_TRANSACT, data, size < 8 ? size : 8);
  std::vector<BYTE> reply(room + kGuardBytes, kGuard);
  DWORD replySize = room;
  client.Transact(request.data(), request.size(), reply.data(), &replySize);
  QV_FUZZ_CHECK(replySize <= room);
  for (size_t i = room; i < reply.size(); ++i) QV_FUZZ_CHECK(reply[i] == kGuard);
  // A failed exchange reports no reply bytes: nothing stale passes for one.
  // (A server may answer with any code, 0 among them, and data after it.)
  if (room <= kPipeResultBytes || answer.size() < kPipeResultBytes) QV_FUZZ_CHECK(replySize == 0);

  const std::vector<BYTE> send = BuildPipeRequest(PIPE_SEND_FILE, data, size < 8 ? size : 8);
  client.SendFileRequest(send.data(), send.size());
  return 0;
}
