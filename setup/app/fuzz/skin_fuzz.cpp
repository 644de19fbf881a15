// The skin of a page comes from the medium: its configure file, and the
// bitmaps its keys name. The input is the configure file up to the first
// NUL byte, then bitmaps, each a 4-byte little-endian length and that many
// bytes, named "BMP_0", "BMP_1" ... in the resources the skin falls back on.
// Every run loads the section "PAGE", creates its objects in a window,
// places it and paints it with its children: nothing the file says may ask
// for more than the screen can show.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "fuzz_check.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/machine/resource_container.h"
#include "platform/machine/test_machine.h"
#include "platform/modules.h"
#include "skin/skin_bitmap.h"
#include "skin/skin_info.h"

namespace {

constexpr size_t kMaxBitmaps = 4;
constexpr uint16_t kBitmapType = 2;  // RT_BITMAP
// A frame and caption are far less than this; the page itself is bounded by the screen.
constexpr LONG kFrameAllowance = 256;

struct Medium {
  qv::platform::ScopedMachine machine;

  Medium() {
    qv::platform::drives::addDrive('D', DRIVE_CDROM);
    machine.writeFile("D:\\Setup.dat",
                      "[INSTALLER_FILE_INFO]\r\nCONFIGURE_FILE = .\\cfg.ssi\r\nCOMMAND_FILE = .\\cmd.cmd\r\n"
                      "[PROGRAM_INFO]\r\nMFG = Quorvin\r\nMDL = KD Series\r\nPROGRAM_NAME = Fuzz Installer\r\n");
    machine.writeFile("D:\\cmd.cmd", "");
    qv::platform::drives::setProgramPath("D:\\Setup.exe");
    // Without its temporary folder the log has no file: a long run would
    // otherwise fill the disk with log lines.
    std::filesystem::remove_all(machine.hostPath("C:\\WINDOWS\\Temp"));
  }
};

uint32_t get32(std::string_view b) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[i]);
  return v;
}

// The bitmaps of the input as a resource container file; its host path,
// empty when the input has none the container takes.
std::string writeBitmaps(Medium& medium, std::string_view rest) {
  qv::platform::rc::ContainerWriter writer;
  size_t count = 0;
  while (count < kMaxBitmaps && rest.size() >= 4) {
    const uint32_t length = get32(rest);
    rest.remove_prefix(4);
    const std::string_view bytes = rest.substr(0, length);
    rest.remove_prefix(bytes.size());
    writer.add(qv::platform::rc::ResourceKey::number(kBitmapType),
               qv::platform::rc::ResourceKey::text("BMP_" + std::to_string(count++)),
               std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  if (count == 0) return {};
  const std::string path = medium.machine.hostPath("D:\\skin.qvr");
  std::string why;
  return writer.writeFile(path, &why) ? path : std::string();
}

void paint(HWND window) {
  ::InvalidateRect(window, nullptr, TRUE);
  ::UpdateWindow(window);
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) paint(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Medium medium;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  medium.machine.writeFile("D:\\cfg.ssi", input.substr(0, cut));
  const std::string bitmaps =
      cut == std::string_view::npos ? std::string() : writeBitmaps(medium, input.substr(cut + 1));
  HMODULE resources = bitmaps.empty() ? nullptr : LoadLibraryExA(bitmaps.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);

  CWinApp program;
  program.m_hInstance = resources;
  CSetupApp app;
  if (GetSetupEnv().Init()) {
    CWnd owner;
    if (owner.CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, 0)) {
      CSkinInfo skin;
      QV_FUZZ_CHECK(skin.Load(&owner, "PAGE", true));
      skin.CreateObjects(true);
      RECT placed{};
      ::GetWindowRect(owner.m_hWnd, &placed);
      const LONG screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
      QV_FUZZ_CHECK(placed.right - placed.left <= screenWidth + kFrameAllowance);
      QV_FUZZ_CHECK(placed.bottom - placed.top <= screenHeight + kFrameAllowance);
      paint(owner.m_hWnd);
      RECT client{};
      ::GetClientRect(owner.m_hWnd, &client);
      HDC screen = ::GetDC(owner.m_hWnd);
      HDC canvas = CreateCompatibleDC(screen);
      HBITMAP surface = CreateCompatibleBitmap(screen, client.right > 0 ? client.right : 1,
                                               client.bottom > 0 ? client.bottom : 1);
      HGDIOBJ old = SelectObject(canvas, surface);
      DrawSkinBackground(canvas, skin.GetBackBitmap().c_str(), skin.IsStretched() ? &client : nullptr);
      skin.DrawShapes(canvas);
      SelectObject(canvas, old);
      DeleteObject(surface);
      DeleteDC(canvas);
      ::ReleaseDC(owner.m_hWnd, screen);
      skin.Clear();
      owner.DestroyWindow();
    }
  }
  if (resources) FreeLibrary(resources);
  return 0;
}
