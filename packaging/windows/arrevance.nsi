; The Windows installer (packaging/windows/make-installer runs makensis on
; this with VERSION, OUTFILE, STAGE, SIZE_KB and ICON defined).
;
; For all users, into Program Files\Arrevance: the programs, the reader
; beside them, Qt's DLLs, the licences. A Start-menu shortcut, and an
; uninstaller listed under installed programs. /S installs (and, given to
; the uninstaller, removes) without a window. It writes no Ostrelle setting
; and touches no database: the only registry key it writes is its own entry
; under Uninstall.
; A 64-bit installer, as the programs are (Wine's 64-bit prefixes, too,
; run no 32-bit program).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS Win10

!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Arrevance"

Name "Arrevance ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Arrevance"
BrandingText "Arrevance ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Arrevance"
VIAddVersionKey /LANG=1033 "FileDescription" "Arrevance ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Arrevance developers (MIT licence)"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Arrevance's licence"
!define MUI_PAGE_HEADER_SUBTEXT "Arrevance is free software under the MIT licence."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "&Next >"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\files\LICENSE.txt"
!define MUI_PAGE_HEADER_TEXT "Qt's licence"
!define MUI_PAGE_HEADER_SUBTEXT "The Qt libraries shipped are under the GNU LGPL, version 3."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "The full texts are installed in the licences folder. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "&Next >"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\files\licences\Qt-NOTICE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\arrevancew.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Arrevance"
  SetShellVarContext all
  !include "${STAGE}\install.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Arrevance.lnk" "$INSTDIR\arrevancew.exe" "" "$INSTDIR\arrevancew.exe" 0 \
    SW_SHOWNORMAL "" "Check the arrears recorded in the Ostrelle database"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Arrevance"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Arrevance developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\arrevancew.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Arrevance.lnk"
  !include "${STAGE}\uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; The folder goes when it is empty: a log the program wrote there (an
  ; administrator's run) stays, as the user's own file.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
