; The installer of Corvelle Screensaver, built by packaging/Package.cmake:
;
;   makensis -DVERSION=1.0.0 -DVERSION4=1.0.0.0 -DPUBLISHER=... -DCOPYRIGHT=... -DPRODUCT_URL=...
;            -DSTAGE=<folder with corvelle.scr and the texts> -DICON=<.ico>
;            -DPICTURES=<folder with welcome-<dpi>.bmp> -DOUTFILE=<setup.exe> corvelle.nsi
;
; corvelle.scr goes for the whole machine into the 64-bit system folder, where the Screen Saver
; Settings list it; the texts and the uninstaller go into the program folder. The installer is
; itself a 64-bit program, so $SYSDIR is the real System32: no file-system redirection applies.
; /S installs (or, for the uninstaller, removes) silently, with every default.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Corvelle Screensaver"
!define SCR "corvelle.scr"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvelleScreensaver"
!define DESKTOP_KEY "Control Panel\Desktop"
; What the user's two screen saver values were before the installer made this one theirs, for
; the uninstaller to put back: each value as it was, absent where it was absent.
!define RECORD_KEY "Software\CorvelleScrSaver\Installer"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURES}\welcome-96.bmp"
!define MUI_WELCOMEPAGE_TITLE "Welcome to ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION} on this computer: a \
  screen saver that shows thirty photographs, or your own, with animated transitions and, if you \
  like, a clock.$\r$\n$\r$\nClick Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "The photographs that the screen saver shows keep their own \
  licences: CREDITS.txt, installed with this licence, names each one's author, source and licence."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the read-me"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!define MUI_PAGE_CUSTOMFUNCTION_SHOW WelcomePageShow
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  InitPluginsDir
  File "/oname=$PLUGINSDIR\welcome-96.bmp" "${PICTURES}\welcome-96.bmp"
  File "/oname=$PLUGINSDIR\welcome-120.bmp" "${PICTURES}\welcome-120.bmp"
  File "/oname=$PLUGINSDIR\welcome-144.bmp" "${PICTURES}\welcome-144.bmp"
  File "/oname=$PLUGINSDIR\welcome-192.bmp" "${PICTURES}\welcome-192.bmp"
FunctionEnd

; The welcome and finish pages' picture control grows with the DPI. Modern UI fills it with
; one picture, stretched; this puts in the one of ours drawn for the control's size: the
; smallest that is at least as wide, or the largest. At 96 DPI that is the 164 x 314 picture
; Modern UI shows anyway.
;   $0: the picture control; returns the file in $1
Function SidePictureFile
  Push $2
  Push $3
  System::Call "*(i 0, i 0, i 0, i 0) p .r2"
  System::Call "user32::GetClientRect(p r0, p r2)"
  System::Call "*$2(i, i, i .r3, i)"
  System::Free $2
  ${If} $3 <= 164
    StrCpy $1 "$PLUGINSDIR\welcome-96.bmp"
  ${ElseIf} $3 <= 191
    StrCpy $1 "$PLUGINSDIR\welcome-120.bmp"
  ${ElseIf} $3 <= 245
    StrCpy $1 "$PLUGINSDIR\welcome-144.bmp"
  ${Else}
    StrCpy $1 "$PLUGINSDIR\welcome-192.bmp"
  ${EndIf}
  Pop $3
  Pop $2
FunctionEnd

Function WelcomePageShow
  Push $0
  Push $1
  Push $2
  StrCpy $0 $mui.WelcomePage.Image
  Call SidePictureFile
  StrCpy $2 $mui.WelcomePage.Image.Bitmap
  ${NSD_SetStretchedImage} $mui.WelcomePage.Image $1 $mui.WelcomePage.Image.Bitmap
  ${NSD_FreeImage} $2
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function FinishPageShow
  Push $0
  Push $1
  Push $2
  StrCpy $0 $mui.FinishPage.Image
  Call SidePictureFile
  StrCpy $2 $mui.FinishPage.Image.Bitmap
  ${NSD_SetStretchedImage} $mui.FinishPage.Image $1 $mui.FinishPage.Image.Bitmap
  ${NSD_FreeImage} $2
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Section "${PRODUCT} (required)" SecProgram
  SectionIn RO

  ; The new file is written beside the old one and put in its place only when complete, so an
  ; interrupted install never leaves a cut corvelle.scr behind.
  SetOutPath "$SYSDIR"
  Delete "$SYSDIR\${SCR}.new"
  File "/oname=${SCR}.new" "${STAGE}\${SCR}"
  ClearErrors
  Delete "$SYSDIR\${SCR}"
  ${If} ${Errors}
    ; A saver that runs holds its file: Windows refuses to delete or overwrite it but lets it be
    ; renamed. The running show goes on from its old file, which goes at the next restart; the
    ; next start of the saver is the new version.
    ClearErrors
    Delete "$SYSDIR\${SCR}.old"
    Rename "$SYSDIR\${SCR}" "$SYSDIR\${SCR}.old"
    Delete /REBOOTOK "$SYSDIR\${SCR}.old"
  ${EndIf}
  Rename "$SYSDIR\${SCR}.new" "$SYSDIR\${SCR}"
  ${If} ${Errors}
    Delete "$SYSDIR\${SCR}.new"
    MessageBox MB_ICONSTOP "$SYSDIR\${SCR} could not be replaced. Nothing was changed." /SD IDOK
    Abort
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\CREDITS.txt"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}\licenses\*.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Add or Remove Programs. An install over an older version writes the same entry anew.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\${SCR},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${PRODUCT_URL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=${SCR} /S=0K /G=0" $1 $2 $3
  IntOp $0 $0 + $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Copies the user's value $R0 of the desktop key into the record, if the user has it.
Function RecordDesktopValue
  ClearErrors
  ReadRegStr $R1 HKCU "${DESKTOP_KEY}" $R0
  ${IfNot} ${Errors}
    WriteRegStr HKCU "${RECORD_KEY}" $R0 $R1
  ${EndIf}
FunctionEnd

Section "Make it my screen saver" SecActivate
  ; As the Screen Saver Settings write it: the path in its short form.
  GetFullPathName /SHORT $0 "$SYSDIR\${SCR}"

  ; The values as they are now, unless they are still what an earlier install wrote: then the
  ; record of what came before that install stays.
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  ClearErrors
  ReadRegDWORD $3 HKCU "${RECORD_KEY}" "Recorded"
  ${If} ${Errors}
  ${OrIf} $1 != $0
  ${OrIf} $2 != "1"
    DeleteRegKey HKCU "${RECORD_KEY}"
    StrCpy $R0 "SCRNSAVE.EXE"
    Call RecordDesktopValue
    StrCpy $R0 "ScreenSaveActive"
    Call RecordDesktopValue
    WriteRegDWORD HKCU "${RECORD_KEY}" "Recorded" 1
  ${EndIf}

  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; SPI_SETSCREENSAVEACTIVE with SPIF_UPDATEINIFILE | SPIF_SENDCHANGE: the system takes it at once.
  System::Call "user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)"
SectionEnd

; Puts the user's value $R0 of the desktop key back as the record has it: the recorded text, or
; no value where the record has none.
Function un.RestoreDesktopValue
  ClearErrors
  ReadRegStr $R1 HKCU "${RECORD_KEY}" $R0
  ${If} ${Errors}
    DeleteRegValue HKCU "${DESKTOP_KEY}" $R0
  ${Else}
    WriteRegStr HKCU "${DESKTOP_KEY}" $R0 $R1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The user's screen saver is cleared only while it is still this one, in whichever form of the
  ; path it was written; one chosen since stays. Compared before the file goes: a short path can
  ; only be made for a file that exists.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != ""
    GetFullPathName /SHORT $1 "$SYSDIR\${SCR}"
    GetFullPathName /SHORT $2 "$0"
    StrCpy $3 0
    ${If} $0 == "$SYSDIR\${SCR}"
      StrCpy $3 1
    ${ElseIf} $1 != ""
    ${AndIf} $2 == $1
      StrCpy $3 1
    ${EndIf}
    ${If} $3 == 1
      ; Still this screen saver: both values go back to what they were before the install,
      ; ScreenSaveActive only while it is still the "1" the installer wrote. Without a record
      ; (an install that did not make it the user's, or an earlier version's) the saver is
      ; only cleared.
      ClearErrors
      ReadRegDWORD $4 HKCU "${RECORD_KEY}" "Recorded"
      ${If} ${Errors}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      ${Else}
        ReadRegStr $5 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
        StrCpy $R0 "SCRNSAVE.EXE"
        Call un.RestoreDesktopValue
        ${If} $5 == "1"
          StrCpy $R0 "ScreenSaveActive"
          Call un.RestoreDesktopValue
          ; SPI_SETSCREENSAVEACTIVE with SPIF_SENDCHANGE alone: the system takes the state at
          ; once, and the registry keeps the value as restored.
          ReadRegStr $5 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
          ${If} $5 != "1"
            System::Call "user32::SystemParametersInfoW(i 17, i 0, p 0, i 2)"
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${RECORD_KEY}"

  ; A saver that runs now is removed at the next restart.
  Delete /REBOOTOK "$SYSDIR\${SCR}"
  Delete "$SYSDIR\${SCR}.new"
  Delete /REBOOTOK "$SYSDIR\${SCR}.old"

  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\CREDITS.txt"
  Delete "$INSTDIR\licenses\*.txt"
  RMDir "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
