#include "page_record.h"

#include <algorithm>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/format_message.h"
#include "platform/lasterror.h"
#include "platform/machine/wide.h"

namespace qv::unidrv {

std::unique_ptr<PageRecord> PageRecord::create(LONG width, LONG height, LONG bandColumns, std::string* error) {
  const uint64_t bytes = 3 * static_cast<uint64_t>(std::max<LONG>(width, 0)) * static_cast<uint64_t>(std::max<LONG>(height, 0));
  if (bytes > kMaxPageRecordBytes) {
    *error = "a landscape page of " + std::to_string(width) + " x " + std::to_string(height) + " pixels needs " +
             std::to_string(bytes) + " bytes of page record, more than the framework's record limit of " +
             std::to_string(kMaxPageRecordBytes) + " bytes";
    return nullptr;
  }
  WCHAR folder[MAX_PATH];
  WCHAR name[MAX_PATH];
  const DWORD chars = GetTempPathW(MAX_PATH, folder);
  if (chars == 0 || chars >= MAX_PATH || GetTempFileNameW(folder, u"qvp", 0, name) == 0) {
    *error = "no temporary file for the page record (" + platform::errorText(GetLastError()) + ")";
    return nullptr;
  }
  std::string path = platform::utf16ToUtf8(name).value_or("");
  std::FILE* file = path.empty() ? nullptr : platform::openFile(path.c_str(), "w+b");
  if (file == nullptr) {
    *error = "the page record " + path + " cannot be opened (" + platform::errorText(GetLastError()) + ")";
    DeleteFileW(name);
    return nullptr;
  }
  return std::unique_ptr<PageRecord>(new PageRecord(width, height, std::max<LONG>(bandColumns, 1), file, path));
}

PageRecord::PageRecord(LONG width, LONG height, LONG bandColumns, std::FILE* file, std::string path)
    : width_(width), height_(height), bandColumns_(bandColumns), file_(file), path_(std::move(path)) {}

PageRecord::~PageRecord() {
  std::fclose(file_);
  DeleteFileW(platform::utf8ToUtf16(path_).c_str());
}

LONG PageRecord::bandWidth(LONG left) const { return std::clamp<LONG>(width_ - left, 0, bandColumns_); }

uint64_t PageRecord::bandOffset(LONG left) const { return 3 * static_cast<uint64_t>(left) * static_cast<uint64_t>(height_); }

bool PageRecord::writeRows(LONG first, LONG count, const uint8_t* rgb) {
  if (first < 0 || count < 0 || first + count > height_) return false;
  const size_t rowBytes = 3 * static_cast<size_t>(width_);
  // Each band's part of these rows lies together in the record.
  for (LONG left = 0; left < width_; left += bandColumns_) {
    const size_t bandRowBytes = 3 * static_cast<size_t>(bandWidth(left));
    const uint64_t at = bandOffset(left) + bandRowBytes * static_cast<uint64_t>(first);
    if (std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0) return false;
    for (LONG y = 0; y < count; ++y)
      if (std::fwrite(rgb + y * rowBytes + 3 * static_cast<size_t>(left), 1, bandRowBytes, file_) != bandRowBytes)
        return false;
  }
  return std::fflush(file_) == 0;
}

bool PageRecord::readBand(LONG left, uint8_t* out) {
  if (left < 0 || left >= width_) return false;
  const size_t bytes = 3 * static_cast<size_t>(bandWidth(left)) * static_cast<size_t>(height_);
  if (std::fseek(file_, static_cast<long>(bandOffset(left)), SEEK_SET) != 0) return false;
  return std::fread(out, 1, bytes, file_) == bytes;
}

}  // namespace qv::unidrv
