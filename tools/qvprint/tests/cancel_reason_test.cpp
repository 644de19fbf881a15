// The last line of a cancelled job names who cancelled it, from the dialogs
// the machine logged while it printed.
#include <gtest/gtest.h>

#include "spooler_road.h"

namespace qv::qvprint {
namespace {

namespace dlg = platform::dialogs;

dlg::LoggedDialog ended(WORD id, long result, dlg::Answerer by) {
  dlg::LoggedDialog d;
  d.dialogId = id;
  d.result = result;
  d.answerer = by;
  return d;
}

struct Case {
  const char* name;
  std::vector<dlg::LoggedDialog> ended;
  std::set<WORD> shown;
  const char* says;
};

TEST(CancelReason, NamesWhoCancelled) {
  const Case cases[] = {
      {"person at paper out", {ended(255, IDCANCEL, dlg::Answerer::person), ended(252, IDCANCEL, dlg::Answerer::nobody)},
       {255, 252}, "cancelled by the person at the \"Out of Paper\" dialog (255) (Cancel Printing)"},
      {"script at cover open", {ended(264, IDCANCEL, dlg::Answerer::script)}, {264},
       "cancelled by the dialog script at the \"Cover Open\" dialog (264)"},
      {"nobody at paper out", {ended(255, IDCANCEL, dlg::Answerer::nobody)}, {255},
       "cancelled with nobody to answer the \"Out of Paper\" dialog (255)"},
      {"continued, then the jam", {ended(255, IDOK, dlg::Answerer::person)}, {255, 253},
       "cancelled by the printer: the paper jammed"},
      {"printing failure", {}, {266}, "cancelled by the printer: it reported a failure"},
      {"only the cancel dialog", {ended(252, IDCANCEL, dlg::Answerer::person)}, {252}, "cancelled in the queue"},
      {"no dialog", {}, {}, "cancelled in the queue (qvadmin cancel"},
  };
  for (const Case& c : cases) {
    const std::string said = cancelReason(c.ended, c.shown);
    EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
  }
}

}  // namespace
}  // namespace qv::qvprint
