// Security descriptors from SDDL, their byte blocks, access checks against
// the calling process's user, and the process token that names that user.
#include "platform/security.h"
#include "platform/security_build.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include <string>

#include "advapi32/security_descriptor.h"
#include "kernel32/local_heap.h"
#include "machine/handle_table.h"
#include "machine/machine.h"
#include "machine/wide_text.h"
#include "platform/lasterror.h"
#include "platform/process.h"
#include "machine/test_hooks.h"

namespace qv::platform::security {
namespace {

std::atomic<bool> plainUser{false};
// A test's second user this process acts as; -1: none.
std::atomic<int64_t> actedUser{-1};

constexpr uint8_t kMagic[4] = {'Q', 'V', 'S', 'D'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kControlDacl = 0x01, kControlProtected = 0x02;
constexpr size_t kHeadBytes = 10;

// The well-known SIDs by their numeric form, so either spelling compares.
struct WellKnown {
  const char* alias;
  const char* numeric;
};
constexpr WellKnown kWellKnown[] = {{"WD", "S-1-1-0"},      {"CO", "S-1-3-0"},      {"IU", "S-1-5-4"},
                                    {"AU", "S-1-5-11"},     {"SY", "S-1-5-18"},     {"BA", "S-1-5-32-544"},
                                    {"BU", "S-1-5-32-545"}};

struct Code {
  const char* text;
  uint32_t value;
};
constexpr Code kRights[] = {
    {"GA", GENERIC_ALL}, {"GR", GENERIC_READ}, {"GW", GENERIC_WRITE}, {"GX", GENERIC_EXECUTE},
    {"RC", READ_CONTROL}, {"SD", DELETE}, {"WD", WRITE_DAC}, {"WO", WRITE_OWNER},
    {"KA", kKeyMapping.all}, {"KR", kKeyMapping.read}, {"KW", kKeyMapping.write}, {"KX", kKeyMapping.execute},
    {"FA", kFileMapping.all}, {"FR", kFileMapping.read}, {"FW", kFileMapping.write}, {"FX", kFileMapping.execute},
    {"CC", 0x001}, {"DC", 0x002}, {"LC", 0x004}, {"SW", 0x008}, {"RP", 0x010}, {"WP", 0x020}, {"DT", 0x040},
    {"LO", 0x080}, {"CR", 0x100}};
constexpr Code kAceFlags[] = {{"OI", kObjectInherit}, {"CI", kContainerInherit}, {"NP", kNoPropagate},
                              {"IO", kInheritOnly},   {"ID", kInherited}};

// The tag InitializeSecurityDescriptor writes where a block has its magic.
constexpr uint8_t kAbsoluteTag[4] = {'Q', 'V', 'S', 'A'};
constexpr SECURITY_DESCRIPTOR_CONTROL kSettableControl = SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED;

// An access list's entries after its header, as encode writes them:
//   1 type (0 allow), 1 flags, 4 access mask, 1 SID length k, k bytes of SID text
constexpr size_t kAceHeadBytes = 7;

bool fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// SDDL is ASCII; anything else cannot be part of it.
std::optional<std::string> asAscii(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c == 0 || c > 0x7E) return std::nullopt;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

std::optional<std::string> canonicalSid(std::string_view sid) {
  if (sid.size() == 2 && isUpper(sid[0]) && isUpper(sid[1])) {
    for (const WellKnown& w : kWellKnown)
      if (sid == w.alias) return std::string(sid);
    return std::nullopt;
  }
  // S-1-<authority>(-<sub>)*, numbers only.
  if (sid.size() < 5 || sid.size() > kMaxSidChars || sid.substr(0, 4) != "S-1-") return std::nullopt;
  bool digitSeen = false;
  for (char c : sid.substr(4)) {
    if (isDigit(c)) {
      digitSeen = true;
    } else if (c == '-' && digitSeen) {
      digitSeen = false;
    } else {
      return std::nullopt;
    }
  }
  if (!digitSeen) return std::nullopt;
  for (const WellKnown& w : kWellKnown)
    if (sid == w.numeric) return std::string(w.alias);
  return std::string(sid);
}

// A SID a caller hands in: its text, at most kMaxSidChars, canonical.
std::optional<std::string> callerSid(PSID sid) {
  if (!sid) return std::nullopt;
  const char* text = static_cast<const char*>(sid);
  const size_t n = strnlen(text, kMaxSidChars + 1);
  if (n > kMaxSidChars) return std::nullopt;
  return canonicalSid(std::string_view(text, n));
}

// The entries of an access list a caller built, each checked against its size.
std::optional<std::vector<Ace>> aclEntries(const ACL& acl) {
  if (acl.AclSize < sizeof(ACL)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&acl);
  size_t at = sizeof(ACL);
  std::vector<Ace> entries;
  for (WORD i = 0; i < acl.AceCount; ++i) {
    if (entries.size() >= kMaxAces || at + kAceHeadBytes > acl.AclSize) return std::nullopt;
    Ace a;
    a.allow = bytes[at] == 0;
    a.flags = bytes[at + 1];
    std::memcpy(&a.mask, bytes + at + 2, sizeof a.mask);
    const size_t k = bytes[at + 6];
    if (at + kAceHeadBytes + k > acl.AclSize) return std::nullopt;
    a.sid.assign(reinterpret_cast<const char*>(bytes + at + kAceHeadBytes), k);
    at += kAceHeadBytes + k;
    entries.push_back(std::move(a));
  }
  return entries;
}

std::optional<Descriptor> decodeAbsolute(const SECURITY_DESCRIPTOR& sd) {
  if (sd.Revision != SECURITY_DESCRIPTOR_REVISION) return std::nullopt;
  Descriptor d;
  if (sd.Owner) {
    auto owner = callerSid(sd.Owner);
    if (!owner) return std::nullopt;
    d.owner = *owner;
  }
  if (sd.Group) {
    auto group = callerSid(sd.Group);
    if (!group) return std::nullopt;
    d.group = *group;
  }
  d.daclPresent = (sd.Control & SE_DACL_PRESENT) != 0;
  d.protectedDacl = (sd.Control & SE_DACL_PROTECTED) != 0;
  // Present without a list: a null DACL, which lets everyone in.
  if (d.daclPresent && sd.Dacl) {
    auto entries = aclEntries(*sd.Dacl);
    if (!entries) return std::nullopt;
    d.dacl = std::move(*entries);
  } else if (d.daclPresent) {
    d.daclPresent = false;
  }
  return d;
}

// Reads a SID at `pos` up to the next component ("O:", "G:" and "D:" SIDs
// end where the next letter-colon starts; aliases are two letters).
bool readOwnerSid(std::string_view s, size_t& pos, std::string& out, std::string* why) {
  size_t end = pos;
  if (s.substr(pos, 2) == "S-") {
    end = pos + 2;
    while (end < s.size() && (isDigit(s[end]) || s[end] == '-')) ++end;
  } else {
    end = std::min(s.size(), pos + 2);
  }
  auto sid = canonicalSid(s.substr(pos, end - pos));
  if (!sid) return fail(why, "unknown SID \"" + std::string(s.substr(pos, end - pos)) + "\"");
  out = *sid;
  pos = end;
  return true;
}

// A run of two-letter codes from `table`, OR-ed together.
bool readCodes(std::string_view field, const Code* table, size_t count, uint32_t& out, const char* what,
               std::string* why) {
  out = 0;
  if (field.size() % 2 != 0) return fail(why, std::string(what) + " \"" + std::string(field) + "\" is not a run of codes");
  for (size_t i = 0; i < field.size(); i += 2) {
    const std::string_view code = field.substr(i, 2);
    bool known = false;
    for (size_t k = 0; k < count; ++k) {
      if (code == table[k].text) {
        out |= table[k].value;
        known = true;
      }
    }
    if (!known) return fail(why, std::string("unknown ") + what + " \"" + std::string(code) + "\"");
  }
  return true;
}

bool readRights(std::string_view field, ACCESS_MASK& out, std::string* why) {
  if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
    if (field.size() > 10) return fail(why, "rights \"" + std::string(field) + "\" exceed 32 bits");
    uint32_t v = 0;
    for (char c : field.substr(2)) {
      int d;
      if (isDigit(c)) d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return fail(why, "rights \"" + std::string(field) + "\" are not a hexadecimal number");
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
  }
  if (field.empty()) return fail(why, "an entry without rights");
  uint32_t v = 0;
  if (!readCodes(field, kRights, std::size(kRights), v, "right", why)) return false;
  out = v;
  return true;
}

std::vector<std::string_view> splitFields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ';') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

bool readAce(std::string_view body, Ace& ace, std::string* why) {
  const auto f = splitFields(body);
  if (f.size() != 6) return fail(why, "entry \"(" + std::string(body) + ")\" does not have six fields");
  if (f[0] == "A") ace.allow = true;
  else if (f[0] == "D") ace.allow = false;
  else return fail(why, "entry type \"" + std::string(f[0]) + "\" is neither A nor D");
  uint32_t flags = 0;
  if (!readCodes(f[1], kAceFlags, std::size(kAceFlags), flags, "entry flag", why)) return false;
  ace.flags = static_cast<uint8_t>(flags);
  if (!readRights(f[2], ace.mask, why)) return false;
  if (!f[3].empty() || !f[4].empty()) return fail(why, "object entries are not supported");
  auto sid = canonicalSid(f[5]);
  if (!sid) return fail(why, "unknown SID \"" + std::string(f[5]) + "\"");
  ace.sid = *sid;
  return true;
}

bool readDacl(std::string_view s, size_t& pos, Descriptor& d, std::string* why) {
  d.daclPresent = true;
  while (pos < s.size() && s[pos] != '(' && !(pos + 1 < s.size() && s[pos + 1] == ':')) {
    if (s.substr(pos, 2) == "AI" || s.substr(pos, 2) == "AR") {
      pos += 2;
    } else if (s[pos] == 'P') {
      d.protectedDacl = true;
      ++pos;
    } else {
      return fail(why, "unknown DACL flag at \"" + std::string(s.substr(pos, 8)) + "\"");
    }
  }
  while (pos < s.size() && s[pos] == '(') {
    const size_t close = s.find(')', pos);
    if (close == std::string_view::npos) return fail(why, "an entry is not closed");
    if (d.dacl.size() == kMaxAces) return fail(why, "more than " + std::to_string(kMaxAces) + " entries");
    Ace ace;
    if (!readAce(s.substr(pos + 1, close - pos - 1), ace, why)) return false;
    d.dacl.push_back(std::move(ace));
    pos = close + 1;
  }
  return true;
}

ACCESS_MASK mapGeneric(ACCESS_MASK m, const GenericMapping& g) {
  ACCESS_MASK out = m & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (m & GENERIC_READ) out |= g.read;
  if (m & GENERIC_WRITE) out |= g.write;
  if (m & GENERIC_EXECUTE) out |= g.execute;
  if (m & GENERIC_ALL) out |= g.all;
  return out;
}

bool callerHas(const Caller& c, const std::string& sid) {
  if (sid == "WD" || sid == "AU" || sid == "BU" || sid == "IU") return true;
  if (sid == "BA") return c.administrator;
  if (sid == "SY") return c.system;
  return sid == "S-1-5-21-0-0-0-" + std::to_string(c.uid);
}

class Writer {
 public:
  void byte(uint8_t b) { out.push_back(b); }
  void u16(uint16_t v) { byte(static_cast<uint8_t>(v)), byte(static_cast<uint8_t>(v >> 8)); }
  void u32(uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); }
  void text(const std::string& s) {
    byte(static_cast<uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> out;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  bool byte(uint8_t& v) {
    if (pos_ >= b_.size()) return false;
    v = b_[pos_++];
    return true;
  }
  bool u16(uint16_t& v) {
    uint8_t lo, hi;
    if (!byte(lo) || !byte(hi)) return false;
    v = static_cast<uint16_t>(lo | (hi << 8));
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t lo, hi;
    if (!u16(lo) || !u16(hi)) return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool text(std::string& s) {
    uint8_t n;
    if (!byte(n) || n > b_.size() - pos_) return false;
    s.assign(reinterpret_cast<const char*>(b_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  bool atEnd() const { return pos_ == b_.size(); }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<Descriptor> parseSddl(std::u16string_view text, std::string* why) {
  if (text.size() > kMaxSddlChars) {
    fail(why, "SDDL of " + std::to_string(text.size()) + " characters exceeds " + std::to_string(kMaxSddlChars));
    return std::nullopt;
  }
  auto ascii = asAscii(text);
  if (!ascii) {
    fail(why, "SDDL holds a character outside printable ASCII");
    return std::nullopt;
  }
  const std::string_view s = *ascii;
  Descriptor d;
  bool seenO = false, seenG = false;
  size_t pos = 0;
  while (pos < s.size()) {
    if (pos + 1 >= s.size() || s[pos + 1] != ':') {
      fail(why, "expected a component (O:, G:, D:) at \"" + std::string(s.substr(pos, 8)) + "\"");
      return std::nullopt;
    }
    const char kind = s[pos];
    pos += 2;
    bool ok = true;
    if (kind == 'O' && !seenO) {
      ok = readOwnerSid(s, pos, d.owner, why), seenO = true;
    } else if (kind == 'G' && !seenG) {
      ok = readOwnerSid(s, pos, d.group, why), seenG = true;
    } else if (kind == 'D' && !d.daclPresent) {
      ok = readDacl(s, pos, d, why);
    } else {
      ok = fail(why, std::string("component \"") + kind + ":\" is not supported or repeated");
    }
    if (!ok) return std::nullopt;
  }
  return d;
}

std::vector<uint8_t> encode(const Descriptor& d) {
  Writer w;
  w.out.assign(std::begin(kMagic), std::end(kMagic));
  w.u32(0);  // total, patched below
  w.byte(kVersion);
  w.byte(static_cast<uint8_t>((d.daclPresent ? kControlDacl : 0) | (d.protectedDacl ? kControlProtected : 0)));
  w.text(d.owner);
  w.text(d.group);
  w.u16(static_cast<uint16_t>(d.dacl.size()));
  for (const Ace& a : d.dacl) {
    w.byte(a.allow ? 0 : 1);
    w.byte(a.flags);
    w.u32(a.mask);
    w.text(a.sid);
  }
  const auto total = static_cast<uint32_t>(w.out.size());
  for (int i = 0; i < 4; ++i) w.out[4 + i] = static_cast<uint8_t>(total >> (8 * i));
  return w.out;
}

std::optional<Descriptor> decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeadBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  Reader r(bytes.subspan(sizeof kMagic));
  uint32_t total;
  uint8_t version, control;
  Descriptor d;
  uint16_t count;
  if (!r.u32(total) || total != bytes.size() || !r.byte(version) || version != kVersion || !r.byte(control) ||
      (control & ~(kControlDacl | kControlProtected)) || !r.text(d.owner) || !r.text(d.group) || !r.u16(count) ||
      count > kMaxAces)
    return std::nullopt;
  d.daclPresent = control & kControlDacl;
  d.protectedDacl = control & kControlProtected;
  for (uint16_t i = 0; i < count; ++i) {
    Ace a;
    uint8_t type;
    if (!r.byte(type) || type > 1 || !r.byte(a.flags) || !r.u32(a.mask) || !r.text(a.sid)) return std::nullopt;
    a.allow = type == 0;
    d.dacl.push_back(std::move(a));
  }
  if (!r.atEnd()) return std::nullopt;
  return d;
}

std::optional<Descriptor> decodeCallerBlock(const void* block) {
  const auto* p = static_cast<const uint8_t*>(block);
  if (std::memcmp(p, kAbsoluteTag, sizeof kAbsoluteTag) == 0)
    return decodeAbsolute(*static_cast<const SECURITY_DESCRIPTOR*>(block));
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return std::nullopt;
  const uint32_t total = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<uint32_t>(p[7]) << 24);
  if (total < kHeadBytes) return std::nullopt;
  return decode({p, total});
}

bool accessAllowed(const std::optional<Descriptor>& d, const Caller& caller, ACCESS_MASK desired,
                   const GenericMapping& mapping) {
  if (!d || !d->daclPresent) return true;
  ACCESS_MASK remaining = mapGeneric(desired, mapping);
  if (remaining == 0) return true;
  for (const Ace& a : d->dacl) {
    if ((a.flags & kInheritOnly) || !callerHas(caller, a.sid)) continue;
    const ACCESS_MASK m = mapGeneric(a.mask, mapping);
    if (!a.allow) {
      if (m & remaining) return false;
      continue;
    }
    remaining &= ~m;
    if (remaining == 0) return true;
  }
  return false;
}

std::optional<Descriptor> inheritedBy(const std::optional<Descriptor>& parent) {
  if (!parent || !parent->daclPresent) return std::nullopt;
  Descriptor child;
  child.daclPresent = true;
  child.owner = parent->owner;
  child.group = parent->group;
  return withInherited(std::move(child), parent);
}

Descriptor withInherited(Descriptor own, const std::optional<Descriptor>& parent) {
  if (own.protectedDacl || !parent || !parent->daclPresent) return own;
  for (const Ace& a : parent->dacl) {
    if (!(a.flags & kContainerInherit)) continue;
    Ace copy = a;
    copy.flags = (a.flags & kNoPropagate) ? uint8_t{kInherited}
                                           : static_cast<uint8_t>((a.flags & ~kInheritOnly) | kInherited);
    if (own.dacl.size() < kMaxAces) own.dacl.push_back(std::move(copy));
  }
  own.daclPresent = true;
  return own;
}

Caller callerFor(uint32_t uid, bool plain) {
  Caller c;
  c.uid = uid;
  c.system = c.administrator = (uid == 0 && !plain);
  return c;
}

bool actsAsPlainUser() { return plainUser.load(); }

std::optional<uint32_t> actsAsUser() {
  const int64_t user = actedUser.load();
  return user < 0 ? std::nullopt : std::optional(static_cast<uint32_t>(user));
}

Caller currentCaller() {
  if (const auto user = actsAsUser()) return callerFor(*user, true);
  return callerFor(static_cast<uint32_t>(::geteuid()), plainUser.load());
}

namespace {

void actAsPlainUser(bool plain) { plainUser.store(plain); }
void actAsUser(std::optional<uint32_t> uid) { actedUser.store(uid ? int64_t{*uid} : -1); }

[[maybe_unused]] const bool hooked = (hooks::testHooks().actAsPlainUser = &actAsPlainUser,
                                      hooks::testHooks().actAsUser = &actAsUser, true);

}  // namespace

std::u16string userSid(uint32_t uid) {
  const std::string text = "S-1-5-21-0-0-0-" + std::to_string(uid);
  return std::u16string(text.begin(), text.end());
}

uint32_t machineOwner() {
  struct stat st {};
  if (::stat(machineRoot().c_str(), &st) != 0) return static_cast<uint32_t>(::geteuid());
  return static_cast<uint32_t>(st.st_uid);
}

}  // namespace qv::platform::security

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR sddl, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, PULONG size) {
  namespace sec = qv::platform::security;
  if (descriptor) *descriptor = nullptr;
  if (!sddl || !descriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != SDDL_REVISION_1) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // Read no further than one character past the limit, so that an
  // unterminated or huge text is refused by its length.
  size_t n = 0;
  while (n <= sec::kMaxSddlChars && sddl[n] != 0) ++n;
  try {
    auto d = sec::parseSddl(std::u16string_view(sddl, n), nullptr);
    if (!d) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const std::vector<uint8_t> block = sec::encode(*d);
    void* p = qv::platform::localAlloc(block.size());
    if (!p) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    std::memcpy(p, block.data(), block.size());
    *descriptor = p;
    if (size) *size = static_cast<ULONG>(block.size());
    return TRUE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR sddl, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, PULONG size) {
  namespace sec = qv::platform::security;
  if (!sddl) return ConvertStringSecurityDescriptorToSecurityDescriptorW(nullptr, revision, descriptor, size);
  try {
    const std::u16string w = qv::platform::ansi::widen(std::string_view(sddl, strnlen(sddl, sec::kMaxSddlChars + 1)));
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(w.c_str(), revision, descriptor, size);
  } catch (const std::bad_alloc&) {
    if (descriptor) *descriptor = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

namespace {

struct Token : qv::platform::handles::Object {};

}  // namespace

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
  if (process != GetCurrentProcess() || !token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    *token = qv::platform::handles::add(std::make_shared<Token>());
  } catch (const std::bad_alloc&) {
    *token = nullptr;
  }
  if (!*token) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, LPDWORD needed) {
  namespace sec = qv::platform::security;
  if (!qv::platform::handles::get<Token>(token)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (kind != TokenUser || !needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Our SIDs are their text; the TOKEN_USER points just past itself.
  const std::string sid = qv::platform::ansi::narrow(sec::userSid(sec::currentCaller().uid));
  const auto total = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size() + 1);
  *needed = total;
  if (!buffer || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* user = static_cast<TOKEN_USER*>(buffer);
  char* text = static_cast<char*>(buffer) + sizeof(TOKEN_USER);
  std::memcpy(text, sid.c_str(), sid.size() + 1);
  user->User.Sid = text;
  user->User.Attributes = 0;
  return TRUE;
}

BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text) {
  namespace sec = qv::platform::security;
  if (!sid || !text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* s = static_cast<const char*>(sid);
  const size_t n = strnlen(s, sec::kMaxSidChars + 1);
  if (n > sec::kMaxSidChars || std::strncmp(s, "S-1-", 4) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* out = static_cast<char*>(qv::platform::localAlloc(n + 1));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(out, s, n);
  *text = out;
  return TRUE;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  *sd = SECURITY_DESCRIPTOR{};
  std::memcpy(sd->Tag, qv::platform::security::kAbsoluteTag, sizeof sd->Tag);
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                              DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  constexpr BYTE kMaxSubAuthorities = 8;
  if (sid) *sid = nullptr;
  if (!authority || !sid || count == 0 || count > kMaxSubAuthorities) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t value = 0;
  for (BYTE b : authority->Value) value = (value << 8) | b;
  std::string text = "S-1-" + std::to_string(value);
  const DWORD subs[kMaxSubAuthorities] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (BYTE i = 0; i < count; ++i) text += "-" + std::to_string(subs[i]);
  auto* out = static_cast<char*>(qv::platform::localAlloc(text.size() + 1));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  *sid = out;
  return TRUE;
}

LPVOID FreeSid(PSID sid) {
  if (sid) LocalFree(sid);
  return nullptr;
}

DWORD GetLengthSid(PSID sid) {
  namespace sec = qv::platform::security;
  if (!sec::callerSid(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return 0;
  }
  return static_cast<DWORD>(strnlen(static_cast<const char*>(sid), sec::kMaxSidChars) + 1);
}

BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision) {
  if (!acl || size < sizeof(ACL) || size > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != ACL_REVISION && revision != ACL_REVISION_DS) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  *acl = ACL{static_cast<BYTE>(revision), 0, static_cast<WORD>(size), 0, 0};
  return TRUE;
}

BOOL AddAccessAllowedObjectAce(PACL acl, DWORD revision, DWORD flags, DWORD mask, GUID* objectType,
                               GUID* inheritedObjectType, PSID sid) {
  namespace sec = qv::platform::security;
  constexpr DWORD kAceFlags = sec::kObjectInherit | sec::kContainerInherit | sec::kNoPropagate | sec::kInheritOnly |
                              sec::kInherited;
  if (!acl || objectType || inheritedObjectType || (flags & ~kAceFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != ACL_REVISION_DS || acl->AclRevision != ACL_REVISION_DS) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  const auto canonical = sec::callerSid(sid);
  const auto entries = sec::aclEntries(*acl);
  if (!canonical) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  if (!entries || entries->size() >= sec::kMaxAces) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  size_t used = sizeof(ACL);
  for (const sec::Ace& a : *entries) used += sec::kAceHeadBytes + a.sid.size();
  if (used + sec::kAceHeadBytes + canonical->size() > acl->AclSize) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  auto* at = reinterpret_cast<uint8_t*>(acl) + used;
  at[0] = 0;
  at[1] = static_cast<uint8_t>(flags);
  std::memcpy(at + 2, &mask, sizeof mask);
  at[6] = static_cast<uint8_t>(canonical->size());
  std::memcpy(at + sec::kAceHeadBytes, canonical->data(), canonical->size());
  ++acl->AceCount;
  return TRUE;
}

namespace {

SECURITY_DESCRIPTOR* absoluteDescriptor(PSECURITY_DESCRIPTOR descriptor) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!sd || std::memcmp(sd->Tag, qv::platform::security::kAbsoluteTag, sizeof sd->Tag) != 0 ||
      sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  return sd;
}

}  // namespace

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = absoluteDescriptor(descriptor);
  if (!sd) return FALSE;
  sd->Control &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  sd->Dacl = nullptr;
  if (present) {
    sd->Control |= SE_DACL_PRESENT;
    sd->Dacl = dacl;
    if (defaulted) sd->Control |= SE_DACL_DEFAULTED;
  }
  return TRUE;
}

BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL mask,
                                  SECURITY_DESCRIPTOR_CONTROL bits) {
  SECURITY_DESCRIPTOR* sd = absoluteDescriptor(descriptor);
  if (!sd) return FALSE;
  if ((mask & ~qv::platform::security::kSettableControl) || (bits & ~mask)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  sd->Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>((sd->Control & ~mask) | bits);
  return TRUE;
}
