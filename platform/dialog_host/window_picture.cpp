// Pictures of windows through the calls any program has.
#include "dialog_host/window_picture.h"

#include <algorithm>

#include "dialog_host/window_view.h"
#include "picture/png_writer.h"
#include "platform/gdi.h"
#include "platform/user_driver.h"

namespace qv::platform::dialogs {
namespace {

// The texts of the context being printed on this thread: PrintWindow
// hands them to the driver on the caller's thread before it returns.
struct TextSink {
  HDC dc = nullptr;
  std::vector<gdi::DrawnText>* texts = nullptr;
};
thread_local TextSink sink;

// A memory context over a 32-bit bitmap of one colour.
class Canvas {
 public:
  Canvas(LONG width, LONG height, COLORREF fill)
      : width_(std::max<LONG>(1, width)), height_(std::max<LONG>(1, height)) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateBitmap(width_, height_, 1, 32, nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    const RECT all{0, 0, width_, height_};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }

  // Paints the window with its window rectangle's top-left at (x, y).
  void print(HWND window, POINT at, std::vector<gdi::DrawnText>* texts) {
    SetViewportOrgEx(dc_, at.x, at.y, nullptr);
    const TextSink outer = sink;
    sink = {dc_, texts};
    PrintWindow(window, dc_, 0);
    sink = outer;
    SetViewportOrgEx(dc_, 0, 0, nullptr);
  }

  // The pixels as PNG takes them; the bitmap leaves the context to be read.
  WindowPicture picture() {
    WindowPicture p;
    p.width = width_;
    p.height = height_;
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    std::vector<RGBQUAD> quads(pixels);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SelectObject(dc_, previous_);
    const INT rows = GetDIBits(dc_, bitmap_, 0, static_cast<UINT>(height_), quads.data(), &info, DIB_RGB_COLORS);
    SelectObject(dc_, bitmap_);
    if (rows != height_) quads.assign(pixels, RGBQUAD{});
    p.rgba.reserve(pixels * 4);
    for (const RGBQUAD& q : quads) p.rgba.insert(p.rgba.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue, 0xFF});
    return p;
  }

 private:
  LONG width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace

std::optional<WindowPicture> printWindow(HWND window) {
  if (!IsWindow(window)) return std::nullopt;
  const RECT r = rectInParent(window);
  Canvas canvas(r.right - r.left, r.bottom - r.top, GetSysColor(COLOR_BTNFACE));
  std::vector<gdi::DrawnText> texts;
  canvas.print(window, {0, 0}, &texts);
  WindowPicture p = canvas.picture();
  p.texts = std::move(texts);
  return p;
}

WindowPicture printScreen() {
  Canvas canvas(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetSysColor(COLOR_BACKGROUND));
  std::vector<HWND> order = topLevelWindows();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    // A hidden window is on this picture as it is: nowhere.
    if (!IsWindowVisible(*it)) {
      win::takeChange(*it);
      continue;
    }
    RECT r{};
    GetWindowRect(*it, &r);
    canvas.print(*it, {r.left, r.top}, nullptr);
  }
  return canvas.picture();
}

std::vector<uint8_t> pngOf(const WindowPicture& p) {
  auto png = picture::encodePng(static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height), picture::PngColour::Rgba,
                                p.rgba);
  return png ? std::move(*png) : std::vector<uint8_t>{};
}

void textOut(HDC dc, const gdi::DrawnText& text) {
  if (sink.texts && sink.dc == dc) sink.texts->push_back(text);
}

}  // namespace qv::platform::dialogs
