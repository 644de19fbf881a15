#include "drvcommon/bidi_packet.h"

#include <algorithm>
#include <cstring>

namespace qv::drv {
namespace {

constexpr size_t kSignatureAt = 5;

// What follows a known sub-signature in a received packet.
enum class After { Nothing, OneField, CountedFields };

struct KnownSignature {
  BYTE command;
  BYTE count;
  std::array<BYTE, kMaxSubSignatureBytes> bytes;
  After after;
};

// Checked in order; the first match wins.
constexpr KnownSignature kKnownSignatures[] = {
    {kCommandSendFile, 1, {0x00}, After::OneField},
    {kCommandSendFile, 1, {0x01}, After::OneField},
    {kCommandSendFile, 1, {0x02}, After::OneField},
    {kCommandAttributes, 3, {0x81, 0x00, 0x02}, After::OneField},
    {kCommandAttributes, 3, {0x81, 0x00, 0xFF}, After::CountedFields},
    {kCommandAttributes, 3, {0x81, 0x00, 0x01}, After::Nothing},
    {kCommandAttributes, 2, {0x73, 0x01}, After::Nothing},
    {kCommandAttributes, 3, {0x83, 0x00, 0x01}, After::Nothing},
    {kCommandAttributes, 3, {0x83, 0x00, 0x02}, After::Nothing},
};

}  // namespace

void BidiPacket::Clear() {
  head_ = {};
  raw_.fill(0);
  fieldPos_ = used_ = fieldCount_ = 0;
  fields_.clear();
}

BOOL BidiPacket::BuildHeader(BYTE classByte, BYTE command, std::span<const BYTE> signature) {
  Clear();
  if (signature.empty() || signature[0] > kMaxSubSignatureBytes || signature.size() < 1u + signature[0])
    return FALSE;
  const BYTE n = signature[0];
  raw_[0] = kPacketStart;
  raw_[3] = classByte;
  raw_[4] = command;
  std::copy_n(signature.begin() + 1, n, raw_.begin() + kSignatureAt);
  used_ = fieldPos_ = static_cast<WORD>(kSignatureAt + n);
  writeLength();
  head_.start = kPacketStart;
  head_.classByte = classByte;
  head_.command = command;
  head_.length = static_cast<WORD>(n + 2);
  head_.signatureCount = n;
  std::copy_n(signature.begin() + 1, n, head_.signature.begin());
  return TRUE;
}

void BidiPacket::writeLength() {
  const WORD len = used_ >= kPacketHeadBytes ? static_cast<WORD>(used_ - kPacketHeadBytes) : 0;
  raw_[1] = static_cast<BYTE>(len >> 8);
  raw_[2] = static_cast<BYTE>(len);
  head_.length = len;
}

BOOL BidiPacket::AppendBytes(const BYTE* bytes, size_t count) {
  if (!bytes) return FALSE;
  if (count == 0) {
    count = bytes[0];
    ++bytes;
  }
  if (size_t{used_} + count > kMaxPacketBytes) return FALSE;
  std::copy_n(bytes, count, raw_.begin() + used_);
  used_ = static_cast<WORD>(used_ + count);
  writeLength();
  ParseHeader();
  return TRUE;
}

void BidiPacket::beginFieldList() {
  fields_.clear();
  fieldCount_ = 0;
  used_ = static_cast<WORD>(used_ + 2);  // room for the count, written at the end
}

void BidiPacket::endFieldList(WORD count) {
  const size_t countAt = fieldPos_;
  raw_[countAt] = static_cast<BYTE>(count >> 8);
  raw_[countAt + 1] = static_cast<BYTE>(count);
  fieldCount_ = count;
  fieldPos_ = static_cast<WORD>(countAt + 2);
  writeLength();
}

bool BidiPacket::appendField(const BidiField& f) {
  const size_t valueBytes = f.isNumber() ? f.size : f.bytes.size();
  if (size_t{used_} + kFieldHeadBytes + valueBytes >= kMaxBuiltPacketBytes) return false;
  BYTE* p = raw_.data() + used_;
  *p++ = static_cast<BYTE>(f.id >> 8);
  *p++ = static_cast<BYTE>(f.id);
  *p++ = static_cast<BYTE>(valueBytes);
  if (f.isNumber()) {
    for (int i = f.size - 1; i >= 0; --i) *p++ = static_cast<BYTE>(f.value >> (8 * i));
  } else {
    p = std::copy(f.bytes.begin(), f.bytes.end(), p);
  }
  used_ = static_cast<WORD>(p - raw_.data());
  return true;
}

BOOL BidiPacket::AppendFields(const BidiField* fields, size_t count) {
  if (used_ == 0 || size_t{used_} + 2 > kMaxBuiltPacketBytes) return FALSE;
  fieldPos_ = used_;
  beginFieldList();
  WORD added = 0;
  BOOL all = TRUE;
  for (size_t i = 0; i < count; ++i) {
    if (!appendField(fields[i])) {
      all = FALSE;
      break;
    }
    ++added;
  }
  endFieldList(added);
  return all;
}

BOOL BidiPacket::AppendFieldList(const BidiField* const* fields) {
  if (used_ == 0 || size_t{used_} + 2 > kMaxBuiltPacketBytes) return FALSE;
  fieldPos_ = used_;
  beginFieldList();
  WORD added = 0;
  BOOL all = TRUE;
  for (; fields && *fields; ++fields) {
    if (appendField(**fields))
      ++added;
    else
      all = FALSE;
  }
  endFieldList(added);
  return all;
}

void BidiPacket::Parse(const BYTE* bytes, size_t count) {
  Clear();
  if (!bytes || count <= 4 || bytes[0] != kPacketStart) return;
  const size_t declared = size_t{bytes[1]} << 8 | bytes[2];
  const size_t take = std::min({declared + kPacketHeadBytes, count, kMaxPacketBytes});
  std::copy_n(bytes, take, raw_.begin());
  used_ = static_cast<WORD>(take);
  head_.start = kPacketStart;
  head_.length = static_cast<WORD>(declared);
  head_.classByte = bytes[3];
  head_.command = bytes[4];
  ParseHeader();
}

void BidiPacket::ParseHeader() {
  head_.signatureCount = 0;
  head_.signature = {};
  fieldCount_ = 0;
  if (used_ < kSignatureAt) {
    fieldPos_ = used_;
    return;
  }
  head_.command = raw_[4];
  head_.classByte = raw_[3];
  fieldPos_ = static_cast<WORD>(kSignatureAt);
  for (const KnownSignature& s : kKnownSignatures) {
    if (s.command != raw_[4] || size_t{kSignatureAt} + s.count > used_) continue;
    if (!std::equal(s.bytes.begin(), s.bytes.begin() + s.count, raw_.begin() + kSignatureAt)) continue;
    head_.signatureCount = s.count;
    std::copy_n(s.bytes.begin(), s.count, head_.signature.begin());
    size_t pos = kSignatureAt + s.count;
    size_t fields = 0;
    if (s.after == After::OneField) {
      fields = 1;
    } else if (s.after == After::CountedFields && pos + 2 <= used_) {
      fields = readWord(pos);
      pos += 2;
    }
    // Every field takes at least its 3 head bytes, so no more can be
    // present than the bytes after the list's start allow.
    const size_t room = used_ > pos ? (used_ - pos) / kFieldHeadBytes : 0;
    fieldCount_ = static_cast<WORD>(std::min(fields, room));
    fieldPos_ = static_cast<WORD>(std::min<size_t>(pos, used_));
    return;
  }
}

WORD BidiPacket::ParseFields() {
  ParseHeader();
  fields_.clear();
  size_t pos = fieldPos_;
  for (WORD i = 0; i < fieldCount_; ++i) {
    if (pos + kFieldHeadBytes > used_) break;
    BidiField f;
    f.id = readWord(pos);
    f.size = raw_[pos + 2];
    pos += kFieldHeadBytes;
    if (pos + f.size > used_) break;  // the value runs past the bytes received
    if (f.isNumber()) {
      for (BYTE k = 0; k < f.size; ++k) f.value = f.value << 8 | raw_[pos + k];
    } else {
      f.bytes.assign(raw_.begin() + pos, raw_.begin() + pos + f.size);
    }
    pos += f.size;
    fields_.push_back(std::move(f));
  }
  return static_cast<WORD>(fields_.size());
}

DWORD BidiPacket::GetFieldValue(WORD id, DWORD defaultValue) const {
  for (const BidiField& f : fields_)
    if (f.id == id) return f.isNumber() ? f.value : defaultValue;
  return defaultValue;
}

BOOL BidiPacket::Matches(const BidiPacket& request) const {
  if (head_.command != request.head_.command) return FALSE;
  const BidiHead& a = head_;
  const BidiHead& b = request.head_;
  if (a.signatureCount == b.signatureCount)
    return std::equal(a.signature.begin(), a.signature.begin() + a.signatureCount, b.signature.begin());
  return (b.classByte & kClassAnySignature) ? TRUE : FALSE;
}

size_t BidiPacket::Serialize(std::span<BYTE> dest) const {
  if (dest.size() < used_) return 0;
  std::copy_n(raw_.begin(), used_, dest.begin());
  return used_;
}

const BidiField* BidiPacket::GetFields(WORD* count) const {
  if (count) *count = static_cast<WORD>(fields_.size());
  return fields_.empty() ? nullptr : fields_.data();
}

void BidiPacket::setClassBits(BYTE bits) {
  head_.classByte = static_cast<BYTE>(head_.classByte | bits);
  if (used_ > 3) raw_[3] = head_.classByte;
}

}  // namespace qv::drv
