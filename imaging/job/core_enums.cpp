#include "job/core_enums.h"

#include <array>
#include <span>

namespace qv::imaging {
namespace {

const char* nameIn(std::span<const char* const> names, DWORD value) {
  return value < names.size() ? names[value] : "";
}

constexpr std::array<const char*, 5> kQuality{"Draft", "Normal", "Presentation", "Best", "Even_Better"};
constexpr std::array<const char*, 3> kDocumentType{"PHOTO", "GRAPHIC", "BUSINESS"};
constexpr std::array<const char*, 5> kAlgorithm{"Quality_Diffusion_Algorithm", "Speed_Diffusion_Algorithm",
                                                "Bayer_Matrix_Algorithm", "Cluster_Matrix_Algorithm",
                                                "Automatic_Algorithm"};
constexpr std::array<const char*, paper::kCount> kPaperSize{
    "Size_Letter",         "Size_A4",          "Size_Statement",           "Size_Legal",
    "Size_B5",             "Size_Executive",   "Size_A5",                  "Size_A6",
    "Size_Index_3X5",      "Size_Banner_letter", "Size_Banner_A4",         "Size_Postcard_4X6",
    "Size_Hagaki",         "Size_Envelope_6_3_4", "Size_Envelope_9",       "Size_Envelope_10",
    "Size_Envelope_DL",    "Size_Envelope_C5", "Size_Envelope_C6",         "Size_Envelope_B5",
    "Size_Envelope_7_3_4", "Size_A2",          "Size_Chokei_3",            "Size_Chokei_4",
    "Size_Chokei_40",      "Size_Kakugata_3",  "Size_Kakugata_4",          "Size_Kakugata_5",
    "Size_Kakugata_6",     "Size_Custom",      "Size_EK_PH_001",           "Size_EK_PH_011",
    "Size_custom_env",     "Size_custom_banner", "Size_US_Half_Letter",    "Size_US_Baronial_Envelope",
    "Size_US_5x8_Card",    "Size_Photo_4x6",   "Size_L",                   "Size_2L"};
constexpr std::array<const char*, 6> kMediaType{"Plain_paper",  "Coated_paper",     "Glossy_paper",
                                                "Transparency", "Iron_on_transfer", "Greeting_Card"};
constexpr std::array<const char*, 3> kSource{"Manual_Feed", "tray1", "tray2"};
constexpr std::array<const char*, 5> kInkset{"Black", "CMY", "CMYK", "CMYKcm", "Unknown"};

}  // namespace

const char* qualityName(DWORD v) { return nameIn(kQuality, v); }
const char* documentTypeName(DWORD v) { return nameIn(kDocumentType, v); }
const char* algorithmName(DWORD v) { return nameIn(kAlgorithm, v); }
const char* paperSizeName(DWORD v) { return nameIn(kPaperSize, v); }
const char* mediaTypeName(DWORD v) { return nameIn(kMediaType, v); }
const char* sourceName(DWORD v) { return nameIn(kSource, v); }
const char* inksetName(DWORD v) { return nameIn(kInkset, v); }

}  // namespace qv::imaging
