// A job script of the framework host's command: the device, devmode
// fields, pages with their command callbacks, and resets, one command a
// line. The format (also in qvunidrv --help):
//
//   # a comment; blank lines are skipped
//   document NAME...                  the spooler job's name (default "job script")
//   device DPI PW PH OX OY W H         render resolution, physical page PW x PH,
//                                      printable area W x H at OX, OY (pixels);
//                                      default Letter at 600 dpi, 1/4 in margins,
//                                      1/2 in at the bottom
//   devmode FIELD VALUE                orientation portrait|landscape,
//                                      quality DPI (or -1..-4), color mono|colour,
//                                      media N, source N, paper N
//   callback ID                        command callback sent at the next page's start
//   page W H [RRGGBB] [rect X Y W H RRGGBB]...
//                                      a page of one colour (white by default)
//                                      with filled rectangles, at the top left
//                                      of the printable area
//   reset                              a new device for the rest of the document
//
// `document`, `device` and `devmode` come before the first page or reset.
// Numbers are decimal (devmode values may be negative where the field is).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "unidrv/render_host.h"

namespace qv::unidrv {

inline constexpr LONG kMaxScriptPageSide = 20000;
inline constexpr uint64_t kMaxScriptPagePixels = 50'000'000;
inline constexpr size_t kMaxScriptRects = 4096;

struct ScriptRect {
  LONG x = 0, y = 0, width = 0, height = 0;
  uint32_t rgb = 0;
};

struct ScriptStep {
  enum class Kind { Page, Reset } kind = Kind::Page;
  size_t line = 0;
  LONG width = 0, height = 0;
  uint32_t background = 0xFFFFFF;
  std::vector<ScriptRect> rects;
  std::vector<DWORD> callbacks;
};

struct JobScript {
  std::string document = "job script";
  LONG dpi = 600;
  SIZEL physical{5100, 6600};
  POINTL offset{150, 150};
  SIZEL printable{4800, 6150};
  DEVMODEW devmode{};  // the public fields the script set, the rest as the defaults
  std::vector<ScriptStep> steps;
};

// False with "line N: ..." in `error` for the first bad line.
bool parseJobScript(std::string_view text, JobScript* script, std::string* error);

// The step's page as 24-bit pixels.
PageImage drawScriptPage(const ScriptStep& page);

// What a run left: the job and its spool file.
struct ScriptRun {
  DWORD jobId = 0;
  size_t pages = 0;
  size_t resets = 0;
};

// Runs the script on `printer` through `host`: the device enabled with the
// script's devmode, one document, its pages and resets, the document ended.
// False with a message naming the failing step's line.
bool runJobScript(RenderHost& host, const std::u16string& printer, const JobScript& script, ScriptRun* run,
                  std::string* error);

}  // namespace qv::unidrv
