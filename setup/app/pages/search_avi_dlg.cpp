#include "search_avi_dlg.h"

#include "engine/setup_env.h"
#include "engine/setup_globals.h"
#include "engine/setup_profile.h"

namespace {

// The animation's size before its clip gives it one.
constexpr int kNominalWidth = 100;
constexpr int kNominalHeight = 30;
constexpr WPARAM kPlayWithoutEnd = static_cast<WPARAM>(-1);
const LPARAM kWholeClip = MAKELPARAM(0, 0xFFFF);

}  // namespace

CSearchAviDlg::CSearchAviDlg(CWnd* parent) : CSkinDlg(kSearchAviDlgTemplate, parent) {}

CSearchAviDlg::~CSearchAviDlg() {
  if (animation_.m_hWnd) animation_.DestroyWindow();
}

BOOL CSearchAviDlg::InitControls() {
  CSkinDlg::InitControls();
  file_.clear();
  positioned_ = false;
  const std::string object = controlSection("SEARCH_AVI");
  if (object.empty()) return TRUE;
  CSetupProfile& config = GetConfigProfile();
  config.GetString(object.c_str(), "NAME", file_);
  CtlPoint at{};
  if (config.GetControl(object.c_str(), "POSITION", &at)) {
    position_ = {at.x, at.y};
    positioned_ = true;
  }
  return TRUE;
}

BOOL CSearchAviDlg::OnInitDialog() {
  const BOOL result = CSkinDlg::OnInitDialog();
  if (file_.empty()) return result;
  const RECT box{position_.x, position_.y, position_.x + kNominalWidth, position_.y + kNominalHeight};
  if (!animation_.Create(ANIMATE_CLASSA, "", WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT, box, this, kSearchAnimationId))
    return result;
  animation_.SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(file_.c_str()));
  if (!positioned_) {
    RECT client{}, clip{};
    GetClientRect(&client);
    animation_.GetClientRect(&clip);
    const int width = clip.right - clip.left, height = clip.bottom - clip.top;
    animation_.MoveWindow((client.right - width) / 2, (client.bottom - height) / 2, width, height);
  }
  animation_.SendMessage(ACM_PLAY, kPlayWithoutEnd, kWholeClip);
  return result;
}

bool CSearchAviDlg::IsPlaying() const { return animation_.m_hWnd && animation_.SendMessage(ACM_ISPLAYING) != 0; }
