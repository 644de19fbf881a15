// Dialog scripts, dialog templates, bitmaps and responder scripts come from
// files people write. The first input byte picks the reader, the rest is
// its input; what a reader accepts must survive a round trip unchanged.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "platform/machine/dialog_host.h"
#include "rescomp/dialog_script.h"
#include "rescomp/resource_encoders.h"

namespace rc = qv::platform::rc;

namespace {

enum Reader : uint8_t { kDialogScript, kTemplate, kDib, kBmpFile, kResponderScript, kReaders };

bool same(const rc::DialogTemplate& a, const rc::DialogTemplate& b) {
  if (a.caption != b.caption || a.x != b.x || a.y != b.y || a.cx != b.cx || a.cy != b.cy ||
      a.controls.size() != b.controls.size())
    return false;
  for (size_t k = 0; k < a.controls.size(); ++k) {
    const auto &p = a.controls[k], &q = b.controls[k];
    if (p.id != q.id || p.kind != q.kind || p.flags != q.flags || p.text != q.text || p.x != q.x || p.y != q.y ||
        p.cx != q.cx || p.cy != q.cy)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> input(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  std::string why;
  switch (data[0] % kReaders) {
    case kDialogScript:
      if (auto dialogs = rc::parseDialogScript(text, &why)) {
        for (const auto& d : *dialogs) {
          QV_FUZZ_CHECK(d.controls.size() <= rc::kMaxControls);
          auto back = rc::decodeDialog(rc::encodeDialog(d), &why);
          QV_FUZZ_CHECK(back && same(*back, d));
        }
      } else {
        QV_FUZZ_CHECK(!why.empty());
      }
      break;
    case kTemplate:
      if (auto d = rc::decodeDialog(input, &why)) {
        const auto bytes = rc::encodeDialog(*d);
        QV_FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), input.begin(), input.end()));
      }
      break;
    case kDib:
      if (auto img = rc::decodeDib(input, &why)) {
        QV_FUZZ_CHECK(img->pixels.size() == static_cast<size_t>(img->width) * img->height);
        auto back = rc::decodeDib(rc::encodeDib(*img), &why);
        QV_FUZZ_CHECK(back && back->pixels == img->pixels);
      }
      break;
    case kBmpFile:
      if (auto dib = rc::dibOfBmpFile(input, &why)) QV_FUZZ_CHECK(rc::decodeDib(*dib, &why).has_value());
      break;
    case kResponderScript:
      if (!qv::platform::dialogs::parseScript(text, &why)) QV_FUZZ_CHECK(!why.empty());
      break;
  }
  return 0;
}
