// The system's folder picker for the settings dialog's "Browse..." button, and the user's
// Pictures folder that the dialog proposes.
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include "shell/ufmCfgpas.h"

namespace corvelle {
namespace {

// Releases a COM interface on every path.
template <typename T>
struct TComRef {
  T* Ptr = nullptr;
  ~TComRef() {
    if (Ptr) Ptr->Release();
  }
  T** operator&() { return &Ptr; }
  T* operator->() const { return Ptr; }
};

}  // namespace

bool PickFolderWithSystemDialog(HWND owner, const std::wstring& start, std::wstring& chosen) {
  // The dialog's thread may not have COM yet; an apartment it already has is kept.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  bool picked = false;
  {
    TComRef<IFileDialog> dialog;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                   reinterpret_cast<void**>(&dialog)))) {
      FILEOPENDIALOGOPTIONS options = 0;
      dialog->GetOptions(&options);
      dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
      if (!start.empty()) {
        TComRef<IShellItem> folder;
        if (SUCCEEDED(
                SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&folder))))
          dialog->SetFolder(folder.Ptr);
      }
      TComRef<IShellItem> result;
      if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&result))) {
        wchar_t* path = nullptr;
        if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
          chosen = path;
          picked = true;
          CoTaskMemFree(path);
        }
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return picked;
}

bool UsersPicturesFolder(std::wstring& path) {
  // Without KF_FLAG_DONT_VERIFY the folder must exist: a redirected or removed one fails.
  wchar_t* found = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &found);
  const bool ok = SUCCEEDED(hr) && found && *found;
  if (ok) path = found;
  CoTaskMemFree(found);
  return ok;
}

}  // namespace corvelle
