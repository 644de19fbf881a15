// Message boxes through the dialog host: scripted answers, recording, and
// boxes nobody expected.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/dialogs.h"
#include "platform/machine/test_machine.h"

namespace qv::platform::dialogs {
namespace {

TEST(MessageBox, ScriptAnswersInOrderAndRecordsEveryBox) {
  ScriptedAnswers script({IDRETRY, IDCANCEL, IDOK});
  EXPECT_EQ(MessageBoxW(nullptr, u"Communication Not Available", u"QV kd", MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"again", u"QV kd", MB_RETRYCANCEL), IDCANCEL);
  EXPECT_EQ(script.remaining(), 1u);
  const auto shown = script.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, u"Communication Not Available");
  EXPECT_EQ(shown[0].caption, u"QV kd");
  EXPECT_EQ(shown[0].type, MB_RETRYCANCEL | MB_ICONERROR);
  EXPECT_FALSE(shown[0].hadOwner);
  EXPECT_EQ(shown[1].answer, IDCANCEL);
}

TEST(MessageBox, UnexpectedBoxFailsAtOnce) {
  int unexpected = 0;
  std::u16string seen;
  ScriptedAnswers script({IDYES}, [&](const ShownBox& b) {
    ++unexpected;
    seen = b.text;
  });
  // IDYES is not a button of an OK box.
  EXPECT_EQ(MessageBoxW(nullptr, u"busy", u"QV kd", MB_OK), 0);
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  EXPECT_EQ(unexpected, 1);
  EXPECT_EQ(seen, u"busy");
  EXPECT_EQ(script.remaining(), 1u) << "a refused answer stays for the box it was meant for";
  EXPECT_EQ(MessageBoxW(nullptr, u"sure?", u"QV kd", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"one more", u"QV kd", MB_OK), 0);
  EXPECT_EQ(unexpected, 2);
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 0x6), 0) << "not a button set";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(MessageBox, InnermostScriptAnswers) {
  ScriptedAnswers outer({IDOK});
  {
    ScriptedAnswers inner({IDCANCEL});
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_OKCANCEL), IDCANCEL);
  }
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_OKCANCEL), IDOK);
}

}  // namespace
}  // namespace qv::platform::dialogs
