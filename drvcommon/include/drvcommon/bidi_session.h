// One conversation of a plug-in with the language monitor serving a
// printer's port: request packets out, the matching reply packet back.
#pragma once

#include <memory>
#include <string>

#include "drvcommon/bidi_packet.h"
#include "drvcommon/pipe_client.h"
#include "platform/types.h"

namespace qv::drv {

inline constexpr DWORD kReplyRoom = kMaxPacketBytes;
inline constexpr size_t kPrinterNameChars = MAX_PATH;
// The calling module's message strings shown by SendFile.
inline constexpr UINT kStringPrinterBusy = 52;
inline constexpr UINT kStringNoCommunication = 87;
inline constexpr DWORD kNoFieldValue = 0xFFFFFFFF;

class BidiSession {
 public:
  explicit BidiSession(HMODULE module) : module_(module) {}

  // Without the printer's information (or with a name past 259 characters)
  // the session stays without a client and every exchange fails.
  void InitFromName(LPCWSTR printer);
  void InitFromHandle(HANDLE printer);

  // 1 when a matching reply came (stored in `reply`); the pipe's result
  // code goes to *result.
  BOOL Transact(BidiPacket& request, BidiPacket& reply, DWORD* result);
  // The number of fields of the reply; 0 when the exchange failed.
  WORD Query(BidiPacket& request, BidiPacket& reply, DWORD* result);
  // 1 when the monitor accepted the file; a busy printer or a failed
  // communication is told to the user in a message box.
  BOOL SendFile(LPCWSTR path);

  PipeClient* client() const { return client_.get(); }
  const std::u16string& printerName() const { return printer_; }

 private:
  void init(LPCWSTR givenName, LPCWSTR printer, HANDLE handle);
  void tellUser(UINT stringId, std::u16string_view fallback) const;

  HMODULE module_;
  std::u16string printer_;
  std::unique_ptr<PipeClient> client_;
};

// The reply bytes of a transact request (after the result code): the first
// packet in them, when whole and answering `request`, goes to `reply`. 1 when
// it did and is complete, or when no packet came at all; 0 otherwise.
BOOL takeReplyPacket(const BYTE* bytes, size_t count, const BidiPacket& request, BidiPacket& reply);

// Asks the printer for one attribute; the value of the reply's first field
// goes to *value (kNoFieldValue without one). The number of reply fields.
WORD QueryStatusField(HMODULE module, LPCWSTR printer, HANDLE handle, WORD attribute, DWORD* value);

}  // namespace qv::drv
