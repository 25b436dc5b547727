#include "shell/ufmCfgpas.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "base/ResourceStream.h"
#include "imaging/formats/JpegDecoder.h"
#include "shell/Settings.h"
#include "shell/uUtils.h"
#include "ui/Application.h"

#ifndef CORVELLE_PRODUCT_URL
#error "CORVELLE_PRODUCT_URL names the product web page; the build defines it"
#endif

namespace corvelle {

TfmCfg* fmCfg = nullptr;
const char* const kProductUrl = CORVELLE_PRODUCT_URL;
TShellExecuteProc ShellExecuteProc = &ShellExecuteA;
TPickFolderProc PickFolderProc = &PickFolderWithSystemDialog;
TPicturesFolderProc PicturesFolderProc = &UsersPicturesFolder;
const wchar_t* const kNoFolderChosen = L"No folder chosen";

namespace {

// The program's icon in corvelle.rc.
constexpr int kProgramIconId = 1;

void Place(TWinControl& control, int32_t left, int32_t top, int32_t width, int32_t height, int tabOrder = 0) {
  control.Left = left;
  control.Top = top;
  control.Width = width;
  control.Height = height;
  control.TabOrder = tabOrder;
}

void Button(TButton& button, const char* caption, int tabOrder) {
  button.Caption = caption;
  button.TabStop = true;
  button.TabOrder = tabOrder;
}

void CheckBox(TCheckBox& box, const char* caption, int tabOrder) {
  box.Caption = caption;
  box.TabStop = true;
  box.TabOrder = tabOrder;
}

}  // namespace

TfmCfg::TfmCfg() {
  BorderStyle = TBorderStyle::Single;
  BorderIcons = biSystemMenu | biMinimize;
  Position = TPosition::ScreenCenter;
  ClientWidth = 513;
  // 24 pixels more than the seven settings needed, for the "Pictures" group, 24 more for its
  // row of display choices and 24 more for its list of folders; only OK and Close move down
  // with the bottom edge. A list that drops down keeps the dialog within a 1080-line screen
  // at 200 %.
  ClientHeight = 504;
  Color = GetSysColor(COLOR_BTNFACE);
  FontName = "Arial";
  FontHeight = -12;  // a character height of 12 pixels, not a 12-pixel cell

  // The controls as the form is designed, before the program fills them: the starting
  // states decide which handlers the fill runs.
  Place(Image1, 8, 8, 75, 75);
  Place(Bevel1, 7, 7, 77, 77);
  Place(buOk, 168, 464, 75, 25);
  Button(buOk, "OK", 0);
  Place(buCancel, 272, 464, 75, 25);
  Button(buCancel, "Close", 1);

  Place(gpSite, 8, 272, 497, 49, 2);
  gpSite.Caption = " Products ";
  Place(Label2, 8, 20, 368, 15);
  Label2.Caption = "Please take a look at our web site for more wonderful screensavers";
  Place(buVisit, 416, 16, 75, 25);
  Button(buVisit, "Visit...", 0);

  Place(gbSpeed, 8, 200, 497, 57, 3);
  gbSpeed.Caption = " Effect Speed ";
  Place(Label1, 8, 26, 43, 15);
  Label1.Caption = "Smooth";
  Place(Label7, 437, 26, 24, 15);
  Label7.Caption = "Fast";
  Place(tbSpeed, 64, 16, 361, 33);
  tbSpeed.TabStop = true;
  tbSpeed.Min = 0;
  tbSpeed.Max = 10;
  tbSpeed.LineSize = 1;
  tbSpeed.PageSize = 1;
  tbSpeed.Frequency = 1;
  tbSpeed.TickMarks = TTickMarks::Both;
  tbSpeed.ThumbLength = 15;
  tbSpeed.SetPosition(5);

  Place(gbImg, 96, 8, 409, 57, 4);
  gbImg.Caption = " Image Duration ";
  Place(Label5, 11, 24, 126, 15);
  Label5.Caption = "Display each image for";
  Place(seDuration, 145, 21, 41, 24);
  seDuration.TabStop = true;
  seDuration.MinValue = 0;
  seDuration.MaxValue = 60;
  seDuration.Increment = 1;
  seDuration.SetValue(4);
  Place(Label6, 193, 24, 48, 15);
  Label6.Caption = "seconds";

  Place(gbEffects, 8, 88, 241, 105, 5);
  gbEffects.Caption = " Image effects ";
  Place(cbShowEff, 12, 21, 172, 25);
  CheckBox(cbShowEff, "Show transition effects", 0);
  cbShowEff.SetChecked(true);
  Place(cbRotozoom, 12, 44, 174, 25);
  CheckBox(cbRotozoom, "Rotate and zoom pictures", 1);
  Place(cbSmooth, 12, 68, 173, 25);
  CheckBox(cbSmooth, "Use smoothing", 2);
  cbSmooth.SetEnabled(false);

  Place(gbOpt, 272, 88, 233, 105, 6);
  gbOpt.Caption = " Options ";
  Place(cbHideClock, 32, 32, 89, 17);
  CheckBox(cbHideClock, "Hide clock", 0);
  Place(cbMouseMove, 32, 64, 137, 17);
  CheckBox(cbMouseMove, "Exit on mouse move", 1);

  Place(gbPictures, 8, 328, 497, 122, 7);
  gbPictures.Caption = " Pictures ";
  Place(rbBuiltIn, 12, 18, 200, 20);
  rbBuiltIn.Caption = "Built-in photographs";
  rbBuiltIn.TabOrder = 0;
  rbBuiltIn.SetChecked(true);
  Place(rbFolder, 12, 44, 160, 20);
  rbFolder.Caption = "Photographs in this folder:";
  rbFolder.TabOrder = 1;
  Place(edFolder, 176, 43, 232, 22);
  edFolder.ReadOnly = true;
  edFolder.PathEllipsis = true;
  edFolder.TabStop = true;
  edFolder.TabOrder = 2;
  Place(buBrowse, 416, 41, 75, 25);
  Button(buBrowse, "Browse...", 3);
  Place(cbKeepProportions, 12, 70, 220, 20);
  CheckBox(cbKeepProportions, "Keep the photographs' proportions", 4);
  Place(lbOtherMonitors, 256, 74, 104, 15);
  lbOtherMonitors.Caption = "On other monitors:";
  Place(cbOtherMonitors, 364, 69, 127, 100, 5);
  cbOtherMonitors.TabStop = true;
  cbOtherMonitors.Items = {"Their own pictures", "The same picture", "Black"};
  cbOtherMonitors.SetItemIndex(ItemOfOtherMonitors(omOwnShow));
  Place(cbShowCaption, 214, 18, 277, 20);
  CheckBox(cbShowCaption, "Show the date and folder of each photograph", 6);
  Place(cbFolders, 12, 95, 316, 150, 7);
  cbFolders.TabStop = true;
  Place(buAddFolder, 336, 93, 75, 25);
  Button(buAddFolder, "Add...", 8);
  Place(buRemoveFolder, 416, 93, 75, 25);
  Button(buRemoveFolder, "Remove", 9);
  buRemoveFolder.SetEnabled(false);  // while the list is empty

  // The picture is part of the form; it sizes the image to itself (75 x 75). Its copy at
  // twice the size is what the image shows above 96 DPI.
  {
    TResourceStream stream("DIALOGPICTURE", kBinaryResourceType);
    TJpegFriend picture;
    picture.LoadFromStream(stream);
    Image1.SetPicture(static_cast<HBITMAP>(picture.Bitmap()));
  }
  {
    TResourceStream stream("DIALOGPICTURE2X", kBinaryResourceType);
    TJpegFriend picture;
    picture.LoadFromStream(stream);
    Image1.SetLargePicture(static_cast<HBITMAP>(picture.Bitmap()));
  }

  // Bound only now, so that the design-time states above ran no handler.
  OnCreate = TNotifyEvent::Of<&TfmCfg::FormCreate>(this);
  OnClose = TCloseEvent::Of<&TfmCfg::FormClose>(this);
  buOk.OnClick = TNotifyEvent::Of<&TfmCfg::buOkClick>(this);
  buCancel.OnClick = TNotifyEvent::Of<&TfmCfg::buCancelClick>(this);
  buVisit.OnClick = TNotifyEvent::Of<&TfmCfg::buVisitClick>(this);
  tbSpeed.OnChange = TNotifyEvent::Of<&TfmCfg::tbSpeedChange>(this);
  seDuration.OnChange = TNotifyEvent::Of<&TfmCfg::seDurationChange>(this);
  cbShowEff.OnClick = TNotifyEvent::Of<&TfmCfg::cbShowEffClick>(this);
  cbRotozoom.OnClick = TNotifyEvent::Of<&TfmCfg::cbRotozoomClick>(this);
  cbSmooth.OnClick = TNotifyEvent::Of<&TfmCfg::cbSmoothClick>(this);
  cbHideClock.OnClick = TNotifyEvent::Of<&TfmCfg::cbHideClockClick>(this);
  cbMouseMove.OnClick = TNotifyEvent::Of<&TfmCfg::cbMouseMoveClick>(this);
  rbBuiltIn.OnClick = TNotifyEvent::Of<&TfmCfg::rbBuiltInClick>(this);
  rbFolder.OnClick = TNotifyEvent::Of<&TfmCfg::rbFolderClick>(this);
  buBrowse.OnClick = TNotifyEvent::Of<&TfmCfg::buBrowseClick>(this);
  cbKeepProportions.OnClick = TNotifyEvent::Of<&TfmCfg::cbKeepProportionsClick>(this);
  cbOtherMonitors.OnChange = TNotifyEvent::Of<&TfmCfg::cbOtherMonitorsChange>(this);
  cbShowCaption.OnClick = TNotifyEvent::Of<&TfmCfg::cbShowCaptionClick>(this);
  cbFolders.OnChange = TNotifyEvent::Of<&TfmCfg::cbFoldersChange>(this);
  buAddFolder.OnClick = TNotifyEvent::Of<&TfmCfg::buAddFolderClick>(this);
  buRemoveFolder.OnClick = TNotifyEvent::Of<&TfmCfg::buRemoveFolderClick>(this);
}

bool TfmCfg::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT&) {
  if (msg == WM_CREATE) {
    // The program's icon (its first icon resource) in the title bar, the task bar and
    // Alt+Tab, each at the size the system draws it there. Shared icons are never freed.
    const struct {
      WPARAM kind;
      int cx, cy;
    } sizes[] = {{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}, {ICON_BIG, SM_CXICON, SM_CYICON}};
    for (const auto& size : sizes) {
      HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                               GetSystemMetrics(size.cx), GetSystemMetrics(size.cy), LR_SHARED);
      if (icon) SendMessageW(Handle(), WM_SETICON, size.kind, reinterpret_cast<LPARAM>(icon));
    }
  }
  return false;
}

void TfmCfg::FormCreate(TObject*) {
  Caption = "Corvelle Screensaver 1.0 Configuration";
}

void TfmCfg::cbShowEffClick(TObject*) {
  // Undoing the click runs this handler once more, nested, with the box checked.
  if (EditsActive && !cbRotozoom.Checked() && !cbShowEff.Checked()) cbShowEff.SetChecked(true);
  Settings.ShowNewEffectsEnabled = cbShowEff.Checked();
}

void TfmCfg::cbRotozoomClick(TObject*) {
  if (cbRotozoom.Checked()) {
    cbSmooth.SetEnabled(true);
  } else {
    cbSmooth.SetEnabled(false);
    if (EditsActive && !cbShowEff.Checked()) cbRotozoom.SetChecked(true);
  }
  Settings.RotozoomEnabled = cbRotozoom.Checked();
}

void TfmCfg::cbSmoothClick(TObject*) {
  Settings.SmoothEnabled = cbSmooth.Checked();
}

void TfmCfg::seDurationChange(TObject*) {
  Settings.ImageDuration = seDuration.Value();
}

void TfmCfg::tbSpeedChange(TObject*) {
  Settings.EffectSpeed = tbSpeed.Position();
}

void TfmCfg::cbHideClockClick(TObject*) {
  Settings.HideClock = cbHideClock.Checked();
}

void TfmCfg::cbMouseMoveClick(TObject*) {
  Settings.MouseMoveExit = cbMouseMove.Checked();
}

void TfmCfg::buVisitClick(TObject*) {
  // The shell opens the address with the user's browser; its answer is of no interest.
  ShellExecuteProc(nullptr, nullptr, kProductUrl, nullptr, nullptr, SW_SHOWNORMAL);
}

void TfmCfg::rbBuiltInClick(TObject*) {
  if (rbBuiltIn.Checked()) Settings.PictureFolder.clear();
}

void TfmCfg::rbFolderClick(TObject*) {
  if (rbFolder.Checked()) {
    // Chosen with no folder yet: the user's own Pictures folder, which Browse... can change.
    // Without one, the built-in collection stays what is stored, and the field says so.
    std::wstring pictures;
    if (edFolder.Text().empty() && PicturesFolderProc(pictures)) edFolder.SetText(pictures);
    Settings.PictureFolder = edFolder.Text();
  }
  edFolder.SetPlaceholder(rbFolder.Checked() ? kNoFolderChosen : L"");
  ShowFolders();
}

void TfmCfg::buBrowseClick(TObject*) {
  std::wstring chosen;
  if (!PickFolderProc(Handle(), edFolder.Text(), chosen) || chosen.empty()) return;
  edFolder.SetText(chosen);
  // Choosing a folder selects it; when it was selected already, only the path changes.
  if (rbFolder.Checked())
    Settings.PictureFolder = chosen;
  else
    rbFolder.SetChecked(true);
  ShowFolders();
}

void TfmCfg::cbKeepProportionsClick(TObject*) {
  Settings.KeepProportions = cbKeepProportions.Checked();
}

namespace {
// The list's order: the default first, black last.
constexpr int32_t kOtherMonitorsItems[] = {omOwnShow, omSamePicture, omBlack};
}  // namespace

int32_t OtherMonitorsOfItem(int item) {
  return item >= 0 && item < 3 ? kOtherMonitorsItems[item] : omOwnShow;
}

int ItemOfOtherMonitors(int32_t choice) {
  for (int item = 0; item < 3; ++item)
    if (kOtherMonitorsItems[item] == choice) return item;
  return 0;
}

void TfmCfg::cbOtherMonitorsChange(TObject*) {
  Settings.OtherMonitors = OtherMonitorsOfItem(cbOtherMonitors.ItemIndex());
}

void TfmCfg::cbShowCaptionClick(TObject*) {
  Settings.ShowCaption = cbShowCaption.Checked();
}

void TfmCfg::ShowFolders() {
  const bool none = cbFolders.ItemIndex() < 0;
  cbFolders.SetItems(ListedFolders());
  // The list shows its first folder unless the user picked another.
  if (none) cbFolders.SetItemIndex(0);
  buRemoveFolder.SetEnabled(cbFolders.ItemIndex() >= 0);
}

std::vector<std::wstring> TfmCfg::ListedFolders() const {
  std::vector<std::wstring> folders;
  if (!edFolder.Text().empty()) folders.push_back(edFolder.Text());
  for (const std::wstring& folder : Settings.MorePictureFolders)
    if (!folder.empty()) folders.push_back(folder);
  return folders;
}

void TfmCfg::cbFoldersChange(TObject*) {
  buRemoveFolder.SetEnabled(cbFolders.ItemIndex() >= 0);
}

void TfmCfg::buAddFolderClick(TObject*) {
  const std::vector<std::wstring> listed = ListedFolders();
  const int selected = cbFolders.ItemIndex();
  const std::wstring start =
      selected >= 0 && static_cast<size_t>(selected) < listed.size() ? listed[static_cast<size_t>(selected)] : L"";
  std::wstring chosen;
  if (!PickFolderProc(Handle(), start, chosen) || chosen.empty()) return;
  if (const auto at = std::find(listed.begin(), listed.end(), chosen); at != listed.end()) {
    // Listed already: it is only chosen in the list.
    cbFolders.SetItemIndex(static_cast<int>(at - listed.begin()));
    return;
  }
  if (listed.size() >= kMaxPictureFolders) return;  // the store keeps no more
  std::erase(Settings.MorePictureFolders, std::wstring());
  if (edFolder.Text().empty())
    edFolder.SetText(chosen);  // the first folder is the field's
  else
    Settings.MorePictureFolders.push_back(chosen);
  // Adding a folder chooses the folders over the built-in pictures.
  if (rbFolder.Checked())
    Settings.PictureFolder = edFolder.Text();
  else
    rbFolder.SetChecked(true);
  ShowFolders();
  const std::vector<std::wstring> now = ListedFolders();
  cbFolders.SetItemIndex(static_cast<int>(std::find(now.begin(), now.end(), chosen) - now.begin()));
}

void TfmCfg::buRemoveFolderClick(TObject*) {
  const int selected = cbFolders.ItemIndex();
  if (selected < 0) return;
  std::vector<std::wstring>& more = Settings.MorePictureFolders;
  std::erase(more, std::wstring());
  if (selected == 0 && !edFolder.Text().empty()) {
    // The first goes: the next one takes its place in the field, or none is left.
    std::wstring next;
    if (!more.empty()) {
      next = more.front();
      more.erase(more.begin());
    }
    edFolder.SetText(next);
    if (rbFolder.Checked()) Settings.PictureFolder = next;
  } else {
    const size_t index = static_cast<size_t>(selected) - (edFolder.Text().empty() ? 0 : 1);
    if (index < more.size()) more.erase(more.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // The choice moves to the folder that took the removed one's place, or the last.
  const int left = static_cast<int>(ListedFolders().size());
  cbFolders.SetItemIndex(-1);
  ShowFolders();
  cbFolders.SetItemIndex(std::min(selected, left - 1));
  buRemoveFolder.SetEnabled(cbFolders.ItemIndex() >= 0);
}

void TfmCfg::buOkClick(TObject*) {
  try {
    SaveSettings();
  } catch (...) {
    // A store that fails is dropped: the dialog closes all the same.
  }
  Close();
}

void TfmCfg::buCancelClick(TObject*) {
  Close();
}

void TfmCfg::FormClose(TObject*, TCloseAction&) {
  Application.Terminate();
}

}  // namespace corvelle
