#include "object_data.h"

#include <cstring>
#include <vector>

#include "engine/log.h"
#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"
#include "skin_limits.h"
#include "text_util.h"

namespace text = qv::setup::text;

OBJECT_DATA::OBJECT_DATA() : command(std::make_unique<COMMAND_STRUCT>()) {
  std::memset(command.get(), 0, sizeof(COMMAND_STRUCT));
}
OBJECT_DATA::~OBJECT_DATA() = default;

namespace {

constexpr int kParameters = 5;

char* commandParameter(COMMAND_STRUCT& c, int n) {
  char* const fields[kParameters] = {c.szParam1, c.szParam2, c.szParam3, c.szParam4, c.szParam5};
  return fields[n];
}

// The command keywords whose first parameter names a file that must exist.
constexpr const char* kFileCommands[] = {
    "CT_EXE_FILE_NOWAIT", "CT_EXE_FILE_ACTIVE", "CT_EXE_FILE_WAIT",  "CT_EXE_AND_TERMINATE", "CT_RUNDLL",
    "CT_RUNDLL_AND_TERMINATE", "CT_OPEN_FILE_NOWAIT", "CT_OPEN_FILE_WAIT", "CT_OPEN_MANUAL",
};

std::string readText(const char* section, const char* key) {
  std::string value;
  GetConfigProfile().GetString(section, key, value);
  return value;
}

bool readFlag(const char* section, const char* key) {
  DWORD value = 0;
  GetConfigProfile().GetDword(section, key, &value);
  return value != 0;
}

void readColour(const char* section, const char* key, COLORREF& colour, BYTE& given) {
  DWORD value = 0;
  if (!GetConfigProfile().GetControl(section, key, &value)) return;
  colour = value;
  given = 1;
}

enum class ReadResult { kRead, kInvalid, kChainTooLong };

ReadResult readObjectData(OBJECT_DATA& record, const char* section, int depth) {
  if (!section || !*section) return ReadResult::kInvalid;
  if (depth > kMaxBaseOnChain) return ReadResult::kChainTooLong;
  CSetupProfile& config = GetConfigProfile();
  std::string base;
  if (config.GetString(section, "BASE_ON", base) && !base.empty() &&
      readObjectData(record, base.c_str(), depth + 1) == ReadResult::kChainTooLong)
    return ReadResult::kChainTooLong;
  record.section = section;
  std::vector<std::string> lines;
  if (!config.GetAllKey(section, lines) || lines.empty()) return ReadResult::kInvalid;
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key(text::trim(std::string_view(line).substr(0, equals), " \t\""));
    ReadObjectProperties(record, key.c_str(), section);
  }
  return IsObjectCommandValid(*record.command) ? ReadResult::kRead : ReadResult::kInvalid;
}

}  // namespace

void ReadObjectColors(OBJECT_DATA& record) {
  record.coloursGiven = record.transColorGiven = record.backColorGiven = 0;
  record.hoverColor = record.textColor = record.disabledColor = 0;
  record.transColor = kDefaultTransparentColor;
  record.backColor = GetSysColor(COLOR_BTNFACE);
}

bool ReadObjectData(OBJECT_DATA& record, const char* section) {
  const ReadResult result = readObjectData(record, section, 0);
  if (result == ReadResult::kChainTooLong)
    GetLog().Write("[%s] BASE_ON chain is longer than %d sections; the object is invalid", section, kMaxBaseOnChain);
  return result == ReadResult::kRead;
}

void ReadObjectProperties(OBJECT_DATA& record, const char* key, const char* section) {
  CSetupProfile& config = GetConfigProfile();
  const std::string name = text::toUpper(key ? key : "");
  if (name == "POSITION") {
    CtlPoint p{};
    if (config.GetControl(section, key, &p) && SkinPointFits(section, key, p.x, p.y)) record.x = p.x, record.y = p.y;
  } else if (name == "SIZE") {
    CtlSize s{};
    if (config.GetControl(section, key, &s) && SkinSizeFits(section, key, s.cx, s.cy)) record.cx = s.cx, record.cy = s.cy;
  } else if (name == "NAME") {
    record.text = readText(section, key);
  } else if (name == "ENABLE") {
    record.enabled = readFlag(section, key);
  } else if (name == "SHOW") {
    record.shown = readFlag(section, key);
  } else if (name == "FONT") {
    record.fontGiven = 1;
    ReadObjectFont(record.font, readText(section, key).c_str());
  } else if (name == "COLOR") {
    readColour(section, key, record.textColor, record.coloursGiven);
  } else if (name == "HI_COLOR") {
    readColour(section, key, record.hoverColor, record.coloursGiven);
  } else if (name == "DIS_COLOR") {
    readColour(section, key, record.disabledColor, record.coloursGiven);
  } else if (name == "TRANS_COLOR") {
    readColour(section, key, record.transColor, record.transColorGiven);
  } else if (name == "BACK_COLOR") {
    readColour(section, key, record.backColor, record.backColorGiven);
  } else if (name == "TOOLTIP") {
    record.tooltip = readText(section, key);
  } else if (name == "CMD_TYPE") {
    text::copyTruncated(record.command->szCmdType, kCommandFieldBytes, readText(section, key));
  } else if (name == "USE_BITMAP_ICON") {
    record.useBitmapIcon = readFlag(section, key);
  } else if (name == "ON_BITMAP") {
    record.onBitmap = readText(section, key);
  } else if (name == "OFF_BITMAP") {
    record.offBitmap = readText(section, key);
  } else if (name == "CLICKED_BITMAP") {
    record.clickedBitmap = readText(section, key);
  } else if (name == "SCRIPT") {
    record.script = readText(section, key);
  } else if (name == "UNSUPPORTED_OS") {
    record.unsupportedOs = readText(section, key);
  } else if (name == "DATA_SECTION") {
    record.dataSection = readText(section, key);
  } else if (name == "DEFAULT_BUTTON") {
    record.defaultButton = readFlag(section, key);
  } else if (name == "TEXT_FILE") {
    record.textFile = readText(section, key);
  } else if (name == "TEXT_ALIGN_CENTER") {
    record.textCentred = readFlag(section, key);
  } else if (name == "AVI_FILE") {
    record.aviFile = readText(section, key);
  } else {
    // CMD_PARAM1 ... CMD_PARAM5, and their ".64" forms on 64-bit Windows only.
    for (int n = 0; n < kParameters; ++n) {
      const std::string plain = "CMD_PARAM" + std::to_string(n + 1);
      const bool wide = name == plain + ".64";
      if (name != plain && !wide) continue;
      if (wide && !GetSystemInfo().IsWow64()) return;
      text::copyTruncated(commandParameter(*record.command, n), kCommandFieldBytes, readText(section, key));
      return;
    }
  }
}

void ReadObjectFont(LOGFONTA& font, const char* fontSection) {
  std::memset(&font, 0, sizeof font);
  const std::string face = readText(fontSection, "LF_FACENAME");
  text::copyTruncated(font.lfFaceName, kFaceNameChars + 1, face);
  DWORD value = 0;
  if (GetConfigProfile().GetDword(fontSection, "LF_HEIGHT", &value) &&
      SkinLengthFits(fontSection, "LF_HEIGHT", static_cast<LONG>(value)))
    font.lfHeight = static_cast<LONG>(value);
  value = 0;
  if (GetConfigProfile().GetDword(fontSection, "LF_WIDTH", &value) &&
      SkinLengthFits(fontSection, "LF_WIDTH", static_cast<LONG>(value)))
    font.lfWidth = static_cast<LONG>(value);
  if (readFlag(fontSection, "LF_BOLD")) font.lfWeight = FW_BOLD;
  if (readFlag(fontSection, "LF_ITALIC")) font.lfItalic = 1;
  if (readFlag(fontSection, "LF_UNDERLINE")) font.lfUnderline = 1;
}

bool IsObjectCommandValid(const COMMAND_STRUCT& command) {
  if (!command.szCmdType[0] || !command.szParam1[0]) return true;
  const std::string type = text::toUpper(command.szCmdType);
  bool namesFile = false;
  for (const char* keyword : kFileCommands) namesFile = namesFile || type == keyword;
  if (!namesFile) return true;
  return !GetSetupEnv().GetFullPath(command.szParam1, true).empty();
}
