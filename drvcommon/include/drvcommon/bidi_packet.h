// The printer's bidirectional status packets: building requests, reading
// replies and their attribute fields. Every count read from a packet is
// checked against the bytes actually held, so any received bytes are safe.
//
// Wire format (multi-byte numbers big-endian):
//   offset 0      A5          start byte
//   offset 1..2   LL LL       length: bytes after these three
//   offset 3      class       0x40 host-built, 0x10 reply expected,
//                             0x20 reply continues, 0x80 any sub-signature length answers
//   offset 4      command     0x01, 0x03, 0x05 or 0xE0
//   offset 5      sub-signature, 0..3 bytes by command
//   then          field list (2-byte count, fields) or raw bytes
// Field: id (2 bytes), size (1), value (1, 2 or 4 bytes as a number, else `size` raw bytes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/types.h"

namespace qv::drv {

inline constexpr size_t kMaxPacketBytes = 2048;
// Packets the host builds from fields stay below this size.
inline constexpr size_t kMaxBuiltPacketBytes = 64;
inline constexpr size_t kMaxSubSignatureBytes = 3;
inline constexpr size_t kPacketHeadBytes = 3;  // start byte and length
inline constexpr size_t kFieldHeadBytes = 3;

inline constexpr BYTE kPacketStart = 0xA5;
inline constexpr BYTE kClassHost = 0x40;
inline constexpr BYTE kClassReplyExpected = 0x10;
inline constexpr BYTE kClassContinued = 0x20;
inline constexpr BYTE kClassAnySignature = 0x80;

inline constexpr BYTE kCommandSendFile = 0x05;
inline constexpr BYTE kCommandAttributes = 0xE0;

struct BidiField {
  WORD id = 0;
  BYTE size = 0;
  DWORD value = 0;             // sizes 1, 2 and 4
  std::vector<BYTE> bytes;     // every other size: a copy of the value bytes

  static BidiField number(WORD id, BYTE size, DWORD value) { return {id, size, value, {}}; }
  static BidiField raw(WORD id, std::vector<BYTE> b) {
    return {id, static_cast<BYTE>(b.size()), 0, std::move(b)};
  }
  bool isNumber() const { return size == 1 || size == 2 || size == 4; }
};

struct BidiHead {
  BYTE start = 0;
  BYTE classByte = 0;
  WORD length = 0;
  BYTE command = 0;
  BYTE signatureCount = 0;
  std::array<BYTE, kMaxSubSignatureBytes> signature{};
};

class BidiPacket {
 public:
  BidiPacket() { Clear(); }

  void Clear();
  // Sub-signature: count byte followed by up to 3 bytes. 0 (packet left
  // empty) when the count is above 3.
  BOOL BuildHeader(BYTE classByte, BYTE command, std::span<const BYTE> signature);
  // count 0: bytes[0] is a length and that many bytes follow it, which are
  // appended. 0 when the bytes would overflow the packet buffer (nothing appended).
  BOOL AppendBytes(const BYTE* bytes, size_t count);
  // 1 when every field fitted below 64 bytes; stops at the first that does not.
  BOOL AppendFields(const BidiField* fields, size_t count);
  // Null-terminated list; a field that does not fit is skipped, later ones tried.
  BOOL AppendFieldList(const BidiField* const* fields);
  // Takes a received packet (at least 5 bytes starting with A5); copies at
  // most its declared size, what was received and the 2048-byte buffer allow.
  void Parse(const BYTE* bytes, size_t count);
  void ParseHeader();
  // Decodes the fields that lie wholly within the bytes held.
  WORD ParseFields();
  DWORD GetFieldValue(WORD id, DWORD defaultValue) const;
  BOOL Matches(const BidiPacket& request) const;
  // Copies the packet out; 0 when `dest` is too small.
  size_t Serialize(std::span<BYTE> dest) const;
  const BidiField* GetFields(WORD* count) const;

  void setClassBits(BYTE bits);
  const BidiHead& head() const { return head_; }
  std::span<const BYTE> bytes() const { return {raw_.data(), used_}; }
  WORD used() const { return used_; }
  WORD fieldListPosition() const { return fieldPos_; }
  WORD declaredFieldCount() const { return fieldCount_; }
  bool empty() const { return used_ == 0; }

 private:
  void writeLength();
  bool appendField(const BidiField& f);  // false when it would reach 64 bytes
  void beginFieldList();
  void endFieldList(WORD count);
  WORD readWord(size_t at) const { return static_cast<WORD>(raw_[at] << 8 | raw_[at + 1]); }

  BidiHead head_;
  std::array<BYTE, kMaxPacketBytes> raw_;
  WORD fieldPos_ = 0;
  WORD used_ = 0;
  WORD fieldCount_ = 0;
  std::vector<BidiField> fields_;
};

}  // namespace qv::drv
