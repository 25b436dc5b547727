; The installer of Corvelle Screensaver, built by packaging/Package.cmake:
;
;   makensis -DVERSION=1.0.0 -DVERSION4=1.0.0.0 -DPUBLISHER=... -DCOPYRIGHT=... -DPRODUCT_URL=...
;            -DSTAGE=<folder with corvelle.scr and the texts> -DICON=<.ico> -DOUTFILE=<setup.exe> corvelle.nsi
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
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the read-me"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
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

Section "Make it my screen saver" SecActivate
  ; As the Screen Saver Settings write it: the path in its short form.
  GetFullPathName /SHORT $0 "$SYSDIR\${SCR}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$0"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; SPI_SETSCREENSAVEACTIVE with SPIF_UPDATEINIFILE | SPIF_SENDCHANGE: the system takes it at once.
  System::Call "user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)"
SectionEnd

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
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
  ${EndIf}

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
