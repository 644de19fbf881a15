// The raster's page decisions: print mode, plane count, halftone type and
// algorithm from ink set, resolutions, quality, media and document type, and
// what construction accepts or refuses.
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <string>

#include "models/model.h"

namespace qv::imaging::raster_print_mode_test {
namespace {

using A = Halftone_Algorithm;
using Q = Print_Quality;
using D = Document_Type;
using M = Media_Type;

struct Mode_Case {
  const char* name;
  ModelId model;
  Inkset inkset;
  uint32_t render, print;
  Q quality;
  M media;
  D document;
  A requested;
  uint32_t mode;
  uint16_t planes;
  uint32_t type;
  A algorithm;
};

const Mode_Case kModeCases[] = {
    // Family A quality rows on plain paper.
    {"Draft black automatic", ModelId::kd, Inkset::Black, 300, 300, Q::Draft, M::Plain_paper, D::PHOTO,
     A::Automatic_Algorithm, 6, 1, 1, A::Bayer_Matrix_Algorithm},
    {"Normal black automatic", ModelId::kd, Inkset::Black, 600, 600, Q::Normal, M::Plain_paper, D::PHOTO,
     A::Automatic_Algorithm, 0, 4, 1, A::Quality_Diffusion_Algorithm},
    {"Normal CMYK graphic", ModelId::kd, Inkset::CMYK, 600, 600, Q::Normal, M::Plain_paper, D::GRAPHIC,
     A::Quality_Diffusion_Algorithm, 11, 7, 1, A::Quality_Diffusion_Algorithm},
    {"Normal CMYK photo", ModelId::kf, Inkset::CMYK, 600, 600, Q::Normal, M::Plain_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 0, 7, 1, A::Quality_Diffusion_Algorithm},
    {"Normal CMY business", ModelId::kd, Inkset::CMY, 600, 600, Q::Normal, M::Plain_paper, D::BUSINESS,
     A::Speed_Diffusion_Algorithm, 11, 6, 1, A::Speed_Diffusion_Algorithm},
    {"Normal CMYKcm graphic", ModelId::kd, Inkset::CMYKcm, 600, 600, Q::Normal, M::Plain_paper, D::GRAPHIC,
     A::Bayer_Matrix_Algorithm, 0, 9, 1, A::Quality_Diffusion_Algorithm},
    {"Normal CMYK coated graphic", ModelId::kd, Inkset::CMYK, 600, 600, Q::Normal, M::Coated_paper, D::GRAPHIC,
     A::Quality_Diffusion_Algorithm, 0, 7, 1, A::Quality_Diffusion_Algorithm},
    {"Presentation CMYK", ModelId::kd, Inkset::CMYK, 600, 1200, Q::Presentation, M::Plain_paper, D::PHOTO,
     A::Cluster_Matrix_Algorithm, 3, 4, 1, A::Cluster_Matrix_Algorithm},
    {"Best CMYK plain", ModelId::kd, Inkset::CMYK, 600, 2400, Q::Best, M::Plain_paper, D::PHOTO,
     A::Automatic_Algorithm, 5, 4, 3, A::Quality_Diffusion_Algorithm},
    {"Best CMY plain", ModelId::kd, Inkset::CMY, 600, 2400, Q::Best, M::Plain_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 5, 3, 1, A::Quality_Diffusion_Algorithm},
    // Family A glossy rows, twice the print density.
    {"glossy Draft CMY", ModelId::kd, Inkset::CMY, 300, 600, Q::Draft, M::Glossy_paper, D::PHOTO,
     A::Automatic_Algorithm, 10, 6, 1, A::Quality_Diffusion_Algorithm},
    {"glossy Best CMYK", ModelId::kd, Inkset::CMYK, 600, 4800, Q::Best, M::Glossy_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 8, 4, 1, A::Quality_Diffusion_Algorithm},
    {"glossy Best black", ModelId::kd, Inkset::Black, 600, 4800, Q::Best, M::Glossy_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 4, 1, 1, A::Quality_Diffusion_Algorithm},
    {"1200 to 4800 CMYKcm", ModelId::kd, Inkset::CMYKcm, 1200, 4800, Q::Best, M::Glossy_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 9, 6, 1, A::Quality_Diffusion_Algorithm},
    {"1200 to 4800 black", ModelId::kd, Inkset::Black, 1200, 4800, Q::Best, M::Glossy_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 4, 1, 1, A::Quality_Diffusion_Algorithm},
    {"1200 to 1200", ModelId::kd, Inkset::CMYK, 1200, 1200, Q::Normal, M::Plain_paper, D::GRAPHIC,
     A::Quality_Diffusion_Algorithm, 1, 4, 1, A::Quality_Diffusion_Algorithm},
    {"1200 to 2400", ModelId::kd, Inkset::CMY, 1200, 2400, Q::Normal, M::Plain_paper, D::GRAPHIC,
     A::Quality_Diffusion_Algorithm, 4, 3, 1, A::Quality_Diffusion_Algorithm},
    {"2400 to 2400", ModelId::kd, Inkset::Black, 2400, 2400, Q::Normal, M::Plain_paper, D::GRAPHIC,
     A::Bayer_Matrix_Algorithm, 7, 1, 1, A::Bayer_Matrix_Algorithm},
    {"out-of-range algorithm", ModelId::kd, Inkset::Black, 600, 600, Q::Normal, M::Plain_paper, D::PHOTO,
     static_cast<A>(9), 0, 4, 1, A::Quality_Diffusion_Algorithm},
    {"unknown ink set", ModelId::kd, Inkset::Unknown, 600, 600, Q::Normal, M::Plain_paper, D::GRAPHIC,
     A::Quality_Diffusion_Algorithm, 0, 3, 1, A::Quality_Diffusion_Algorithm},
    // Family B: no kinds past 7, 1200/1200 also has the extra rows, type always 1.
    {"B Normal CMYK graphic", ModelId::rj, Inkset::CMYK, 600, 600, Q::Normal, M::Plain_paper, D::GRAPHIC,
     A::Quality_Diffusion_Algorithm, 0, 7, 1, A::Quality_Diffusion_Algorithm},
    {"B 1200 to 1200", ModelId::rj, Inkset::CMY, 1200, 1200, Q::Best, M::Plain_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 1, 6, 1, A::Quality_Diffusion_Algorithm},
    {"B Draft", ModelId::rn, Inkset::Black, 300, 300, Q::Draft, M::Plain_paper, D::PHOTO, A::Automatic_Algorithm, 6,
     1, 1, A::Bayer_Matrix_Algorithm},
    {"B Best CMYK plain", ModelId::rj, Inkset::CMYK, 600, 2400, Q::Best, M::Plain_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 5, 4, 1, A::Quality_Diffusion_Algorithm},
    {"B 300 to 600", ModelId::rn, Inkset::CMY, 300, 600, Q::Draft, M::Glossy_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 0, 3, 1, A::Quality_Diffusion_Algorithm},
    {"B 600 to 4800", ModelId::rn, Inkset::CMYK, 600, 4800, Q::Best, M::Glossy_paper, D::PHOTO,
     A::Quality_Diffusion_Algorithm, 0, 4, 1, A::Quality_Diffusion_Algorithm},
};

TEST(RasterPrintMode, FollowsTheRulesForEveryPageKind) {
  for (const auto& c : kModeCases) {
    SCOPED_TRACE(c.name);
    const Print_Mode_Choice got =
        Choose_Print_Mode(model(c.model), c.inkset, c.render, c.print, c.requested, c.document, c.media, c.quality);
    EXPECT_EQ(got.mode, c.mode);
    EXPECT_EQ(got.plane_count, c.planes);
    EXPECT_EQ(got.halftone_type, c.type);
    EXPECT_EQ(got.algorithm, c.algorithm);
  }
}

TEST(RasterPrintMode, ConstructedRasterCarriesTheDecisionAndSizes) {
  for (const auto& c : kModeCases) {
    SCOPED_TRACE(c.name);
    const uint32_t align = model(c.model).core.outputWidthAlign;
    Raster r(model(c.model), c.inkset, c.render * 8, c.print * 8 + 3, c.render * 8, c.render, c.print, false,
             c.render * 8, c.requested, c.document, c.media, c.quality);
    EXPECT_EQ(r.Print_Mode(), c.mode);
    EXPECT_EQ(r.Plane_Count(), c.planes);
    EXPECT_EQ(r.Halftone_Type(), c.type);
    ASSERT_NE(r.Module(), nullptr);
    EXPECT_EQ(r.Module()->Kind(), c.mode);
    EXPECT_EQ(r.Module()->Width(), static_cast<int32_t>(c.render * 8));
    // Output rows: whole bytes of the width, which rj and rn first round up to 16 dots.
    ASSERT_EQ(align, model(c.model).coreRecord == CoreRecord::IPC_Block_B ? 16u : 1u);
    const uint32_t width = (c.print * 8 + 3 + align - 1) / align * align;
    EXPECT_EQ(r.Output_Width(), width);
    EXPECT_EQ(r.Row_Bytes(), (width + 7) / 8);
    EXPECT_EQ(r.First_Byte(), 0);
    EXPECT_EQ(r.End_Byte(), 0);
  }
}

TEST(RasterConstruction, ReportsAModuleTheFamilyRefuses) {
  // Family B has no substitute for a matrix at 600 to 1200 dpi.
  try {
    Raster r(model(ModelId::rj), Inkset::Black, 4800, 9600, 4800, 600, 1200, false, 4800,
             A::Bayer_Matrix_Algorithm, D::PHOTO, M::Plain_paper, Q::Presentation);
    FAIL() << "constructed";
  } catch (const Raster_Failure& e) {
    EXPECT_EQ(std::string(e.what()), "Raster: Halftone_Module setup failure.");
  }
  // Family A substitutes quality diffusion.
  Raster a(model(ModelId::kd), Inkset::Black, 4800, 9600, 4800, 600, 1200, false, 4800, A::Bayer_Matrix_Algorithm,
           D::PHOTO, M::Plain_paper, Q::Presentation);
  EXPECT_EQ(a.Module()->Algorithm(), A::Quality_Diffusion_Algorithm);
  // A width past the raster's 16-bit fields is refused, not truncated.
  EXPECT_THROW(Raster(model(ModelId::kd), Inkset::Black, 70000, 70000, 4800, 600, 600, false, 70000,
                      A::Quality_Diffusion_Algorithm, D::PHOTO, M::Plain_paper, Q::Normal),
               Raster_Failure);
}

}  // namespace
}  // namespace qv::imaging::raster_print_mode_test
