#include "trace/trace_monitor.h"

#include <string>

#include "platform/files.h"
#include "platform/profile.h"

namespace qv::imaging {
namespace {

constexpr BYTE kTraceCharBase = 32;

// The family-A plain resolution rows, which both trace files start with
// whatever the model (render x, render y, print x, print y).
constexpr int kTracedDpiRows[5][4] = {
    {300, 300, 300, 300}, {600, 600, 600, 600}, {600, 600, 1200, 1200}, {600, 600, 2400, 1200}, {0, 0, 0, 0}};

}  // namespace

void encodeTraceData(const BYTE* b, DWORD length, char* out) {
  for (DWORD i = 0; i + 3 <= length; i += 3, out += 4) {
    const BYTE b0 = b[i], b1 = b[i + 1], b2 = b[i + 2];
    out[0] = static_cast<char>((b0 & 0x3F) + kTraceCharBase);
    out[1] = static_cast<char>((((b0 >> 2) & 0x30) | (b1 & 0x0F)) + kTraceCharBase);
    out[2] = static_cast<char>((((b1 >> 2) & 0x3C) | (b2 & 0x03)) + kTraceCharBase);
    out[3] = static_cast<char>((b2 >> 2) + kTraceCharBase);
  }
}

Trace_Monitor::~Trace_Monitor() {
  if (file_) std::fclose(file_);
}

void Trace_Monitor::Open_From_Profile(const char* section, const char* defaultFileName) {
  enabled_ = GetPrivateProfileIntA(section, "enable", 0, kTraceProfile) != 0;
  if (!enabled_) return;
  char fileName[kTraceFileNameBytes] = {};
  GetPrivateProfileStringA(section, "filename", defaultFileName, fileName, sizeof fileName, kTraceProfile);
  file_ = qv::platform::openFile(fileName, "w");
  if (!file_) return;
  imageData_ = GetPrivateProfileIntA(section, "imagedata", 1, kTraceProfile) != 0;
  Write_Header(section);
}

void Trace_Monitor::Write_Header(const char* section) {
  std::fprintf(file_, "%s\n{\n\tversion = 1.0\n}\n", section);
  std::fputs("\nPRINTERINFO\n{\n\tPrinter_Dots_per_Inch\n\t{\n", file_);
  for (const auto& r : kTracedDpiRows) std::fprintf(file_, "\t\t(%d, %d), (%d, %d)\n", r[0], r[1], r[2], r[3]);
  std::fputs("\t}\n}\n", file_);
  std::fflush(file_);
}

void Trace_Monitor::Text(const char* text) {
  if (!file_) return;
  std::fprintf(file_, "%s\n", text);
}

void Trace_Monitor::Begin_Section(const char* name) {
  if (!file_) return;
  std::fputc('\n', file_);
  Indent();
  std::fprintf(file_, "%s\n", name);
  Indent();
  std::fputs("{\n", file_);
  ++depth_;
}

void Trace_Monitor::Value_With_Name(const char* name, LONG value, const char* valueName) {
  if (!file_) return;
  Indent();
  std::fprintf(file_, "%s = %d, %s\n", name, static_cast<int>(value), valueName);
}

void Trace_Monitor::Value(const char* name, LONG value) {
  if (!file_) return;
  Indent();
  std::fprintf(file_, "%s = %d\n", name, static_cast<int>(value));
}

void Trace_Monitor::Byte_Value(const char* name, BYTE value) { Value(name, value); }
void Trace_Monitor::Word_Value(const char* name, WORD value) { Value(name, value); }
void Trace_Monitor::Dword_Value(const char* name, DWORD value) { Value(name, static_cast<LONG>(value)); }

void Trace_Monitor::Data(const char* name, DWORD length, const BYTE* bytes) {
  if (!file_) return;
  Indent();
  std::fprintf(file_, "%s = ", name);
  if (bytes && length >= 3) {
    std::string text(4 * static_cast<size_t>(length / 3), ' ');
    encodeTraceData(bytes, length, text.data());
    std::fwrite(text.data(), 1, text.size(), file_);
  }
  std::fputc('\n', file_);
}

void Trace_Monitor::End_Section() {
  if (!file_) return;
  if (depth_ > 0) --depth_;
  Indent();
  std::fputs("}\n", file_);
  // A finished section reaches the disk even if the process dies later.
  if (depth_ == 0) std::fflush(file_);
}

void Trace_Monitor::Indent() {
  if (!file_) return;
  for (DWORD i = 0; i < depth_; ++i) std::fputc('\t', file_);
}

}  // namespace qv::imaging
