; The Windows installer (packaging/windows/make-installer runs makensis on
; this with VERSION, OUTFILE, STAGE, SIZE_KB, ICON and ABOUT_URL defined),
; in two passes. With INNER defined it makes a program whose only work is
; to write the uninstaller (STAGE\uninstall.exe): so the uninstaller has a
; version resource of its own and can be signed before the installer that
; carries it is made.
;
; For all users, into Program Files\Arrevance: the programs, the reader
; beside them, Qt's DLLs, the licences, the manual (arrevance.html). A
; Start-menu shortcut for the window and one for the manual, and an
; uninstaller listed under installed programs. Installing over an earlier
; (or the same) version removes that one first, by its own uninstaller, so
; that one entry stays; over a later version it asks. It refuses to go on
; while a program of the installation runs. /S installs (and, given to the
; uninstaller, removes) without a window. It writes no Ostrelle setting and
; touches no database: the only registry key it writes is its own entry
; under Uninstall.
; A 64-bit installer, as the programs are (Wine's 64-bit prefixes, too,
; run no 32-bit program).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS Win10

!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Arrevance"

Name "Arrevance ${VERSION}"
!ifdef INNER
  OutFile "${STAGE}\write-uninstaller.exe"
!else
  OutFile "${OUTFILE}"
!endif
InstallDir "$PROGRAMFILES64\Arrevance"
BrandingText "Arrevance ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Arrevance"
VIAddVersionKey /LANG=1033 "CompanyName" "The Arrevance developers"
!ifdef INNER
  VIAddVersionKey /LANG=1033 "FileDescription" "Arrevance ${VERSION} uninstaller"
!else
  VIAddVersionKey /LANG=1033 "FileDescription" "Arrevance ${VERSION} setup"
!endif
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 The Arrevance developers. MIT licence."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; Our own pictures, drawn from the program's icon at build time.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${STAGE}\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${STAGE}\welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${STAGE}\header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "${STAGE}\header.bmp"

!ifndef INNER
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
  !define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\arrevance.html"
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the manual"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
  !insertmacro MUI_PAGE_FINISH
!else
  !insertmacro MUI_UNPAGE_CONFIRM
  !insertmacro MUI_UNPAGE_INSTFILES
!endif

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
!ifdef INNER
  ; The inner pass writes the uninstaller beside itself and ends.
  WriteUninstaller "$EXEDIR\uninstall.exe"
  Quit
!else
  ; An earlier installation: this one goes where it is.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $0 "" done
  ${VersionCompare} "$0" "${VERSION}" $2
  ; 1: the installed version is the later one.
  StrCmp $2 1 0 same_or_older
  MessageBox MB_YESNO|MB_ICONQUESTION "Arrevance $0 is installed, a later version than this one (${VERSION}). Replace it with ${VERSION}?" /SD IDNO IDYES same_or_older
  SetErrorLevel 3
  Quit
  same_or_older:
  StrCmp $1 "" done
  StrCpy $INSTDIR $1
  done:
!endif
FunctionEnd

!ifndef INNER
; Whether a program of the installation in dir runs: it holds the named
; mutex ArrevanceRunning (in its session's namespace or the global one), or,
; for a version from before that, its file cannot be opened for writing.
; Leaves "running" or "" on the stack.
Function ProgramRuns
  Exch $0
  Push $1
  Push $2
  StrCpy $2 ""
  ; SYNCHRONIZE (0x00100000) is all OpenMutex needs to find it.
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "ArrevanceRunning") p .r1'
  StrCmp $1 0 +3
  System::Call 'kernel32::CloseHandle(p r1)'
  StrCpy $2 "running"
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\ArrevanceRunning") p .r1'
  StrCmp $1 0 +3
  System::Call 'kernel32::CloseHandle(p r1)'
  StrCpy $2 "running"
  StrCmp $2 "" 0 checked
  ${If} ${FileExists} "$0\arrevance.exe"
  ${OrIf} ${FileExists} "$0\arrevancew.exe"
  ${OrIf} ${FileExists} "$0\arrevance-jet-reader.exe"
    ClearErrors
    FileOpen $1 "$0\arrevancew.exe" a
    IfErrors +2
    FileClose $1
    IfErrors running
    ClearErrors
    FileOpen $1 "$0\arrevance.exe" a
    IfErrors +2
    FileClose $1
    IfErrors running
    ClearErrors
    FileOpen $1 "$0\arrevance-jet-reader.exe" a
    IfErrors +2
    FileClose $1
    IfErrors running
    Goto checked
    running:
    StrCpy $2 "running"
  ${EndIf}
  checked:
  ClearErrors
  StrCpy $0 $2
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Section "Arrevance"
  SetShellVarContext all
  check:
  Push "$INSTDIR"
  Call ProgramRuns
  Pop $0
  StrCmp $0 "" not_running
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Arrevance is running. Close it (the window and any check at the command prompt), then click Retry." /SD IDCANCEL IDRETRY check
  DetailPrint "Arrevance is running: nothing was installed."
  SetErrorLevel 4
  Quit
  not_running:

  ; The earlier installation (or this same version) goes first, by its own
  ; uninstaller and its own list of files; the logs the program wrote stay.
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $1 "" fresh
  IfFileExists "$1\uninstall.exe" 0 fresh
  InitPluginsDir
  CopyFiles /SILENT "$1\uninstall.exe" "$PLUGINSDIR\earlier-uninstall.exe"
  ExecWait '"$PLUGINSDIR\earlier-uninstall.exe" /S /KEEPLOGS _?=$1' $2
  Delete "$PLUGINSDIR\earlier-uninstall.exe"
  DetailPrint "The earlier installation in $1 was removed ($2)."
  fresh:

  !include "${STAGE}\install.nsh"
  File "${STAGE}\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Arrevance.lnk" "$INSTDIR\arrevancew.exe" "" "$INSTDIR\arrevancew.exe" 0 \
    SW_SHOWNORMAL "" "Check the arrears recorded in the Ostrelle database"
  CreateShortCut "$SMPROGRAMS\Arrevance manual.lnk" "$INSTDIR\arrevance.html" "" "" 0 \
    SW_SHOWNORMAL "" "How to use Arrevance"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Arrevance"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Arrevance developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\arrevancew.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\arrevance.html"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd
!endif

!ifdef INNER
Section "-Nothing"
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Arrevance.lnk"
  Delete "$SMPROGRAMS\Arrevance manual.lnk"
  !include "${STAGE}\uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; The monthly logs the program wrote beside itself (errJan26.log...) go,
  ; unless a newer installation is taking this one's place (/KEEPLOGS).
  ; Any other file in the folder is the user's, and stays with it.
  ${GetOptions} $CMDLINE "/KEEPLOGS" $0
  IfErrors 0 +2
  Delete "$INSTDIR\err*.log"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
!endif
