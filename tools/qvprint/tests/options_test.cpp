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
  EXPECT_EQ(o->quality, QualityCode::Normal);
  EXPECT_EQ(o->mediaType, 1u);
  EXPECT_EQ(o->inkset, 2u);
  EXPECT_EQ(o->images, (std::vector<std::string>{"a.png", "b.ppm"}));
  EXPECT_EQ(o->output, "job.prn");
  EXPECT_FALSE(o->preview);

  o = parse({"--model=kd", "--quality=best", "--media", "iron-on", "--inkset=cmykcm", "--output=j.prn",
             "--preview", "p.png", "--", "-odd-name.png"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->model->prefix, "kd");
  EXPECT_EQ(o->quality, QualityCode::Best);
  EXPECT_EQ(o->mediaType, 5u);
  EXPECT_EQ(o->inkset, 3u);
  EXPECT_EQ(o->output, "j.prn");
  EXPECT_EQ(o->preview, "p.png");
  EXPECT_EQ(o->images, std::vector<std::string>{"-odd-name.png"});
}

TEST(Options, MapsEveryChoiceToItsJobRecordCode) {
  const std::pair<const char*, QualityCode> qualities[] = {
      {"draft", QualityCode::Draft}, {"normal", QualityCode::Normal},
      {"presentation", QualityCode::Presentation}, {"best", QualityCode::Best}};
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
  const char* inksets[] = {"black", "cmy", "cmyk", "cmykcm"};
  for (uint32_t i = 0; i < 4; ++i) {
    auto o = parse({"--model", "kd", "--inkset", inksets[i], "x.png", "-o", "j"});
    ASSERT_TRUE(o) << o.error();
    EXPECT_EQ(o->inkset, i) << inksets[i];
  }
}

struct BadLine {
  const char* name;
  std::vector<std::string> args;
  const char* want;
};

TEST(Options, RefusesMistakesWithAClearMessage) {
  const BadLine cases[] = {
      {"unknown model", {"--model", "zz", "a.png", "-o", "j"}, "unknown model 'zz' (choose kd, kf)"},
      {"model without a stream", {"--model", "rh", "a.png", "-o", "j"}, "model 'rh' cannot print yet"},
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
  EXPECT_NE(usage().find("--model kd|kf"), std::string::npos);
}

}  // namespace
}  // namespace qv::qvprint
