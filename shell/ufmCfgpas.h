// TfmCfg: the settings dialog. Every control writes its setting into Settings the moment it
// changes; OK stores the record, Close (and every other way of closing) stores nothing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Forms.h"

namespace corvelle {

class TfmCfg : public TForm {
 public:
  // The controls, each inside the one its constructor names.
  TButton buOk{this};
  TButton buCancel{this};
  TGroupBox gpSite{this};
  TLabel Label2{&gpSite};
  TButton buVisit{&gpSite};
  TImage Image1{this};
  TBevel Bevel1{this};
  TGroupBox gbSpeed{this};
  TTrackBar tbSpeed{&gbSpeed};
  TLabel Label1{&gbSpeed};
  TLabel Label7{&gbSpeed};
  TGroupBox gbImg{this};
  TLabel Label5{&gbImg};
  TLabel Label6{&gbImg};
  TGroupBox gbEffects{this};
  TCheckBox cbShowEff{&gbEffects};
  TCheckBox cbRotozoom{&gbEffects};
  TCheckBox cbSmooth{&gbEffects};
  TGroupBox gbOpt{this};
  TCheckBox cbHideClock{&gbOpt};
  TCheckBox cbMouseMove{&gbOpt};
  TSpinEdit seDuration{&gbImg};
  // The user's own pictures: the built-in collection or a folder.
  TGroupBox gbPictures{this};
  TRadioButton rbBuiltIn{&gbPictures};
  TRadioButton rbFolder{&gbPictures};
  TEdit edFolder{&gbPictures};
  TButton buBrowse{&gbPictures};
  // Below the choice of pictures: how the built-in ones meet the screen's shape.
  TCheckBox cbKeepProportions{&gbPictures};
  // Beside it: what the monitors other than the primary show.
  TLabel lbOtherMonitors{&gbPictures};
  TComboBox cbOtherMonitors{&gbPictures};
  // Beside the built-in choice: the caption over each photograph. Below the rows above: the
  // library's folders, the one of the field first, the others after it.
  TCheckBox cbShowCaption{&gbPictures};
  TComboBox cbFolders{&gbPictures};
  TButton buAddFolder{&gbPictures};
  TButton buRemoveFolder{&gbPictures};

  // True while the user edits; only then does one of the first two boxes stay checked.
  bool EditsActive = false;

  void FormCreate(TObject* Sender);
  void cbShowEffClick(TObject* Sender);
  void cbRotozoomClick(TObject* Sender);
  void cbSmoothClick(TObject* Sender);
  void seDurationChange(TObject* Sender);
  void tbSpeedChange(TObject* Sender);
  void cbHideClockClick(TObject* Sender);
  void cbMouseMoveClick(TObject* Sender);
  void buVisitClick(TObject* Sender);
  void rbBuiltInClick(TObject* Sender);
  void rbFolderClick(TObject* Sender);
  void buBrowseClick(TObject* Sender);
  void cbKeepProportionsClick(TObject* Sender);
  void cbOtherMonitorsChange(TObject* Sender);
  void cbShowCaptionClick(TObject* Sender);
  void cbFoldersChange(TObject* Sender);
  void buAddFolderClick(TObject* Sender);
  void buRemoveFolderClick(TObject* Sender);
  // The list again from the folder's field and Settings.MorePictureFolders.
  void ShowFolders();
  // The folders the list shows, in its order.
  std::vector<std::wstring> ListedFolders() const;
  void buOkClick(TObject* Sender);
  void buCancelClick(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

 protected:
  friend class TForm;
  TfmCfg();
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

extern TfmCfg* fmCfg;

// The maker's product web page, a setting of the build.
extern const char* const kProductUrl;

// How "Visit..." asks the shell to open an address; tests replace it.
using TShellExecuteProc = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
extern TShellExecuteProc ShellExecuteProc;

// How "Browse..." asks the user for a folder, starting at `start` (may be empty): true with
// the chosen folder's path, false when the user cancelled. The system's folder picker, an
// IFileDialog with FOS_PICKFOLDERS; tests replace it.
using TPickFolderProc = bool (*)(HWND owner, const std::wstring& start, std::wstring& chosen);
extern TPickFolderProc PickFolderProc;
bool PickFolderWithSystemDialog(HWND owner, const std::wstring& start, std::wstring& chosen);

// Where the user keeps pictures: true with the path of the known folder FOLDERID_Pictures,
// false when the user has no such folder (or it is not there). Choosing "Photographs in this
// folder:" with no folder chosen yet fills it in; tests replace it.
using TPicturesFolderProc = bool (*)(std::wstring& path);
extern TPicturesFolderProc PicturesFolderProc;
bool UsersPicturesFolder(std::wstring& path);

// The other monitors' choice shown at each item of the dialog's list, and the item of a choice.
int32_t OtherMonitorsOfItem(int item);
int ItemOfOtherMonitors(int32_t choice);

// What the folder's field says while "Photographs in this folder:" is chosen without one.
extern const wchar_t* const kNoFolderChosen;

}  // namespace corvelle
