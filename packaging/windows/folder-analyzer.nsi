; The per-user setup program of the Windows program, for a person who
; double-clicks it: it shows what it does (the licence, where the program
; goes, the progress, and a last page that can start it). Built with
; Debian's makensis by packaging/windows/make-setup.sh, which defines
; VERSION, PROGRAM_FOLDER, LICENSE_FILE, ICON_FILE, FILE_LIST, OUTPUT_FILE.
; It installs as the MSI does: no administrator rights, the program in
; %LOCALAPPDATA%\Programs\Folder Analyzer, a Start-menu entry that starts it
; in %LOCALAPPDATA%\Folder Analyzer (where it keeps gui_settings.json) and
; an entry under Settings > Apps. /S installs (and uninstalls) silently.
; A 64-bit setup program for a 64-bit program: it runs where the program
; does (and under a 64-bit wine without its 32-bit half).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT_NAME "Folder and Subfolder Analyzer"
!define PUBLISHER "Folder Analyzer authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FolderAnalyzerSetup"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define SETTINGS_FOLDER "$LOCALAPPDATA\Folder Analyzer"

Name "${PRODUCT_NAME}"
Caption "${PRODUCT_NAME} ${VERSION} Setup"
OutFile "${OUTPUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Folder Analyzer"
; A second run offers the folder of the first.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "See LICENSE"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT_NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; As the Start-menu entry starts it: in the settings folder.
Function StartProgram
  SetOutPath "${SETTINGS_FOLDER}"
  Exec '"$INSTDIR\folder_analyzer.exe"'
FunctionEnd

Section "Program"
  ; An earlier install in this folder goes first, so that none of its files
  ; that this version no longer has stays behind after an uninstall. Its
  ; uninstaller runs in place (_?=) and waits; the user's settings stay.
  IfFileExists "$INSTDIR\uninstall.exe" 0 +2
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  SetOutPath "$INSTDIR"
  !include "${FILE_LIST}.install.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's working folder is the output path when it is made.
  CreateDirectory "${SETTINGS_FOLDER}"
  SetOutPath "${SETTINGS_FOLDER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\folder_analyzer.exe" "" "$INSTDIR\folder_analyzer.exe" 0 \
    SW_SHOWNORMAL "" "Show how a folder tree's files are spread over its folders"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\folder_analyzer.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the setup installed, file by file, and each folder once it
; is empty: a folder the user chose that held other files keeps them. The
; settings folder goes only when empty, so the user's settings file stays.
Section "Uninstall"
  !include "${FILE_LIST}.uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
  Delete "${SHORTCUT}"
  RMDir "${SETTINGS_FOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
