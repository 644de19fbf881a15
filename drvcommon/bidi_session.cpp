#include "drvcommon/bidi_session.h"

#include <algorithm>
#include <array>
#include <vector>

#include "drvcommon/spooler_info.h"
#include "platform/dialogs.h"
#include "platform/modules.h"

namespace qv::drv {
namespace {

void appendWide(std::vector<BYTE>& out, std::u16string_view s) {
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

const BYTE kOneAttributeQuery[] = {3, 0x81, 0x00, 0x02};

}  // namespace

BOOL takeReplyPacket(const BYTE* bytes, size_t count, const BidiPacket& request, BidiPacket& reply) {
  reply.Clear();
  const BYTE* end = bytes + count;
  const BYTE* start = std::find(bytes, end, kPacketStart);
  if (start == end) return TRUE;  // the monitor answered without a packet
  const size_t left = static_cast<size_t>(end - start);
  if (left < kPacketHeadBytes) return FALSE;
  const size_t declared = size_t{start[1]} << 8 | start[2];
  // The packet must be whole: its three head bytes and the declared rest.
  if (kPacketHeadBytes + declared > left) return FALSE;
  BidiPacket candidate;
  candidate.Parse(start, left);
  if (!candidate.Matches(request)) return FALSE;
  reply = candidate;
  return (reply.head().classByte & kClassContinued) ? FALSE : TRUE;
}

void BidiSession::init(LPCWSTR givenName, LPCWSTR printer, HANDLE handle) {
  client_.reset();
  printer_.clear();
  const auto info = GetPrinterInfo2(printer, handle);
  if (!info || !info->pPortName) return;
  const LPCWSTR name = givenName ? givenName : info->pPrinterName;
  if (!name) return;
  const std::u16string_view n(name);
  if (n.size() >= kPrinterNameChars) return;
  auto client = std::make_unique<PipeClient>(module_, info->pPortName);
  if (!client->valid()) return;
  printer_ = n;
  client_ = std::move(client);
}

void BidiSession::InitFromName(LPCWSTR printer) {
  if (printer) init(printer, printer, nullptr);
}

void BidiSession::InitFromHandle(HANDLE printer) {
  if (printer) init(nullptr, nullptr, printer);
}

BOOL BidiSession::Transact(BidiPacket& request, BidiPacket& reply, DWORD* result) {
  if (result) *result = 0;
  if (!client_) return FALSE;
  request.setClassBits(kClassReplyExpected);
  std::vector<BYTE> msg;
  appendWide(msg, printer_);
  msg.insert(msg.end(), request.bytes().begin(), request.bytes().end());

  std::vector<BYTE> in(kReplyRoom);
  DWORD got = kReplyRoom;
  const DWORD code = client_->Transact(msg.data(), msg.size(), in.data(), &got);
  if (result) *result = code;
  if (code != PIPE_OK_DATA) return FALSE;

  return takeReplyPacket(in.data(), got, request, reply);
}

WORD BidiSession::Query(BidiPacket& request, BidiPacket& reply, DWORD* result) {
  if (!Transact(request, reply, result)) return 0;
  return reply.ParseFields();
}

void BidiSession::tellUser(UINT stringId, std::u16string_view fallback) const {
  std::array<WCHAR, 512> text{};
  const INT n = LoadStringW(module_, stringId, text.data(), static_cast<INT>(text.size()));
  const std::u16string shown = n > 0 ? std::u16string(text.data(), n) : std::u16string(fallback);
  MessageBoxW(nullptr, shown.c_str(), printer_.c_str(), MB_OK);
}

BOOL BidiSession::SendFile(LPCWSTR path) {
  if (!client_ || !path) return FALSE;
  std::vector<BYTE> msg;
  appendWide(msg, printer_);
  appendWide(msg, path);
  switch (client_->SendFileRequest(msg.data(), msg.size())) {
    case PIPE_OK:
      return TRUE;
    case PIPE_BUSY:
      tellUser(kStringPrinterBusy, u"This functionality is not available while printer is busy.");
      return FALSE;
    case PIPE_FAILED:
      tellUser(kStringNoCommunication, u"Communication Not Available");
      return FALSE;
    default:
      return FALSE;
  }
}

WORD QueryStatusField(HMODULE module, LPCWSTR printer, HANDLE handle, WORD attribute, DWORD* value) {
  if (value) *value = kNoFieldValue;
  BidiSession session(module);
  if (printer)
    session.InitFromName(printer);
  else if (handle)
    session.InitFromHandle(handle);
  else
    return 0;
  BidiPacket request;
  request.BuildHeader(kClassHost | kClassReplyExpected, kCommandAttributes, kOneAttributeQuery);
  const BYTE id[] = {static_cast<BYTE>(attribute >> 8), static_cast<BYTE>(attribute)};
  request.AppendBytes(id, sizeof id);
  BidiPacket reply;
  DWORD result = 0;
  const WORD fields = session.Query(request, reply, &result);
  WORD count = 0;
  const BidiField* f = reply.GetFields(&count);
  if (value && count > 0 && f[0].isNumber()) *value = f[0].value;
  return fields;
}

}  // namespace qv::drv
