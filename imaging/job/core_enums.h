// The imaging core's own enumerations, with the names its trace files use.
// Values are the indexes the caller's codes map to; unknown values have no name.
#pragma once

#include "platform/types.h"

namespace qv::imaging {

enum class Print_Quality : DWORD { Draft, Normal, Presentation, Best, Even_Better };
enum class Document_Type : DWORD { PHOTO, GRAPHIC, BUSINESS };
enum class Halftone_Algorithm : DWORD {
  Quality_Diffusion_Algorithm,
  Speed_Diffusion_Algorithm,
  Bayer_Matrix_Algorithm,
  Cluster_Matrix_Algorithm,
  Automatic_Algorithm,
};
enum class Media_Type : DWORD { Plain_paper, Coated_paper, Glossy_paper, Transparency, Iron_on_transfer, Greeting_Card };
enum class Paper_Source : DWORD { Manual_Feed, tray1, tray2 };
enum class Inkset : DWORD { Black, CMY, CMYK, CMYKcm, Unknown };

// Paper sizes are used as plain indexes 0..39; only these take part in rules.
namespace paper {
constexpr DWORD Size_Letter = 0;
constexpr DWORD Size_custom_env = 32;
constexpr DWORD Size_L = 38;
constexpr DWORD Size_2L = 39;
constexpr DWORD kCount = 40;
}  // namespace paper

constexpr DWORD kQualityCount = 5;

constexpr DWORD index(auto e) { return static_cast<DWORD>(e); }

// Names as the trace files write them; "" for a value outside the enumeration.
const char* qualityName(DWORD value);
const char* documentTypeName(DWORD value);
const char* algorithmName(DWORD value);
const char* paperSizeName(DWORD value);
const char* mediaTypeName(DWORD value);
const char* sourceName(DWORD value);
const char* inksetName(DWORD value);

}  // namespace qv::imaging
