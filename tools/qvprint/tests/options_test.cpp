// The command line: defaults, both option forms, and a clear message for
// every mistake.
#include "options.h"

#include <gtest/gtest.h>

namespace qv::qvprint {
namespace {

Expected<Options> parse(std::vector<std::string> args) { return parseOptions(args); }

TEST(Options, DefaultsAndBothForms) {
  auto o = parse({"--model", "kf", "a.png", "b.ppm", "-o", "job.prn"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->model->prefix, "kf");
  EXPECT_EQ(o->quality, picture::QualityCode::Normal);
  EXPECT_EQ(o->mediaType, 1u);
  EXPECT_EQ(o->inkset, 2u);
  EXPECT_EQ(o->images, (std::vector<std::string>{"a.png", "b.ppm"}));
  EXPECT_EQ(o->output, "job.prn");
  EXPECT_FALSE(o->preview);

  o = parse({"--model=kf", "--quality=best", "--media", "iron-on", "--inkset=cmykcm", "--output=j.prn",
             "--preview", "p.png", "--", "-odd-name.png"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->model->prefix, "kf");
  EXPECT_EQ(o->quality, picture::QualityCode::Best);
  EXPECT_EQ(o->mediaType, 5u);
  EXPECT_EQ(o->inkset, 3u);
  EXPECT_EQ(o->output, "j.prn");
  EXPECT_EQ(o->preview, "p.png");
  EXPECT_EQ(o->images, std::vector<std::string>{"-odd-name.png"});
}

TEST(Options, MapsEveryChoiceToItsJobRecordCode) {
  const std::pair<const char*, picture::QualityCode> qualities[] = {
      {"draft", picture::QualityCode::Draft},
      {"normal", picture::QualityCode::Normal},
      {"presentation", picture::QualityCode::Presentation},
      {"best", picture::QualityCode::Best}};
  for (const auto& [name, code] : qualities) {
    auto o = parse({"--model", "kd", "--quality", name, "x.png", "-o", "j"});
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->quality, code) << name;
  }
  const char* media[] = {"plain", "coated", "glossy", "transparency", "iron-on", "card"};
  for (uint32_t i = 0; i < 6; ++i) {
    auto o = parse({"--model", "kd", "--media", media[i], "x.png", "-o", "j"});
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->mediaType, i + 1) << media[i];
  }
}

// Each model takes the ink sets its colour tables and cartridge slots know,
// by the names of their inks: rh's black and colour cartridges print seven.
TEST(Options, InksetsAreTheModelsOwn) {
  struct Case {
    const char* model;
    const char* inkset;
    int code;  // -1: refused
  };
  const Case cases[] = {{"kd", "black", 0},  {"kd", "cmy", 1},     {"kd", "cmyk", 2}, {"kd", "cmykcm", -1},
                        {"kf", "cmykcm", 3}, {"rh", "black", 0},   {"rh", "seven", 2}, {"rh", "cmy", -1},
                        {"rh", "cmyk", -1},  {"rj", "cmykcm", 3},  {"rj", "cmy", 1},  {"rn", "cmyk", 2},
                        {"rn", "cmykcm", -1}, {"kd", "seven", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " " << c.inkset);
    auto o = parse({"--model", c.model, "--inkset", c.inkset, "x.png", "-o", "j"});
    if (c.code < 0) {
      ASSERT_FALSE(o);
      const std::string want = "unknown inkset '" + std::string(c.inkset) + "' for model " + c.model;
      EXPECT_NE(o.error().find(want), std::string::npos) << o.error();
      continue;
    }
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->inkset, static_cast<uint32_t>(c.code));
    EXPECT_TRUE(o->inksetGiven);
  }
}

struct BadLine {
  const char* name;
  std::vector<std::string> args;
  const char* want;
};

TEST(Options, RefusesMistakesWithAClearMessage) {
  const BadLine cases[] = {
      {"unknown model", {"--model", "zz", "a.png", "-o", "j"}, "unknown model 'zz' (choose kd, kf, rh, rj, rn)"},
      {"model without a core", {"--model", "rt", "a.png", "-o", "j"},
       "model 'rt' cannot print: it has no imaging core or rendering library of its own"},
      {"no model", {"a.png", "-o", "j"}, "no model given"},
      {"unknown option", {"--model", "kd", "--colour", "a.png", "-o", "j"}, "unknown option '--colour'"},
      {"unknown short option", {"--model", "kd", "-x", "a.png", "-o", "j"}, "unknown option '-x'"},
      {"unknown quality", {"--model", "kd", "--quality", "fine", "a.png", "-o", "j"},
       "unknown quality 'fine' (choose draft, normal, presentation, best)"},
      {"unknown media", {"--model", "kd", "--media=vellum", "a.png", "-o", "j"}, "unknown media 'vellum'"},
      {"unknown inkset", {"--model", "kd", "--inkset", "rgb", "a.png", "-o", "j"}, "unknown inkset 'rgb'"},
      {"missing value", {"--model", "kd", "a.png", "-o"}, "option '-o' needs a value"},
      {"empty value", {"--model=", "a.png", "-o", "j"}, "option '--model' needs a value"},
      {"repeated option", {"--model", "kd", "--model", "kf", "a.png", "-o", "j"}, "option '--model' given twice"},
      {"no image", {"--model", "kd", "-o", "j"}, "no image to print"},
      {"direct without output", {"--model", "kd", "--direct", "a.png"}, "--direct needs an output file"},
      {"direct to the spooler", {"--model", "kd", "--direct", "--spooler", "a.png", "-o", "j"},
       "--direct prints no job for the spooler"},
      {"repeated flag", {"--model", "kd", "--spooler", "--spooler", "a.png", "-o", "j"}, "'--spooler' given twice"},
      {"preview over output", {"--model", "kd", "a.png", "-o", "j", "--preview", "j"}, "would overwrite"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = parse(c.args);
    ASSERT_FALSE(o);
    EXPECT_NE(o.error().find(c.want), std::string::npos) << o.error();
  }
}

TEST(Options, TheSpoolerRoadWithoutAnOutputOrWhenAskedFor) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"--model", "kd", "a.png"}, true},
      {{"--model", "kd", "a.png", "-o", "j"}, false},
      {{"--model", "kd", "a.png", "-o", "j", "--spooler"}, true},
      {{"--model", "kd", "--direct", "a.png", "-o", "j"}, false},
  };
  for (const auto& [args, spooler] : cases) {
    auto o = parse(args);
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->spooler, spooler) << args.size();
  }
}

TEST(Options, HelpNeedsNothingElse) {
  auto o = parse({"--help"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_TRUE(o->help);
  const std::string text = usage();
  EXPECT_NE(text.find("--model kd|kf|rh|rj|rn "), std::string::npos);
  EXPECT_NE(text.find("  rh  --inkset black|seven\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  kf  --inkset black|cmy|cmyk|cmykcm\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv::qvprint
