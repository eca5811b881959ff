; The per-user setup program of the Windows program, for a person who
; double-clicks it: it shows what it does (the licence, where the program
; goes, the progress, and a last page that can start it). Built with
; Debian's makensis by packaging/windows/make-setup.sh, which defines
; VERSION, PROGRAM_FOLDER, LICENSE_FILE, ICON_FILE, FILE_LIST, OUTPUT_FILE
; and WIZARD_BITMAPS (the folder of the welcome page's bitmaps).
; It installs as the MSI does: no administrator rights, the program in
; %LOCALAPPDATA%\Programs\Folder Analyzer, a Start-menu entry that starts it
; in %LOCALAPPDATA%\Folder Analyzer (where it keeps gui_settings.json) and
; an entry under Settings > Apps, and the verb "Analyze with Folder and
; Subfolder Analyzer" on folders and drives in Explorer. /S installs (and
; uninstalls) silently; /D=FOLDER installs into FOLDER, quoted too.
;
; One copy at a time: the setup replaces an earlier copy of its own
; (wherever it went), refuses while the program runs from a copy it would
; replace or remove, and refuses where the MSI installed the program. Exit
; codes, with /S too: 0 installed (or removed), 1 cancelled, 2 failed,
; 3 the program is running, 4 the MSI's copy is installed; nothing is
; changed with 3 or 4.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!define PRODUCT_NAME "Folder and Subfolder Analyzer"
!define PUBLISHER "Folder Analyzer authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FolderAnalyzerSetup"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define SETTINGS_FOLDER "$LOCALAPPDATA\Folder Analyzer"
!define PROGRAM_EXE "folder_analyzer.exe"
; The MSI's upgrade code (folder-analyzer.wxs), which never changes.
!define MSI_UPGRADE_CODE "{59735066-F13F-4236-97BB-CE9537236744}"
; The per-user verb on folders and on drives, in Explorer's menu of each.
!define VERB_DIRECTORY_KEY "Software\Classes\Directory\shell\FolderAnalyzer"
!define VERB_DRIVE_KEY "Software\Classes\Drive\shell\FolderAnalyzer"
!define VERB_TEXT "Analyze with ${PRODUCT_NAME}"
!define EXIT_FAILED 2
!define EXIT_RUNNING 3
!define EXIT_MSI_INSTALLED 4

; The folder of a copy this setup installed earlier, from its uninstall
; entry, or empty; and the text of the folder page, which says whether that
; copy is replaced.
Var EarlierFolder
Var FolderPageText
; The product code of the MSI's copy, when the MSI installed the program.
Var MsiProduct

Name "${PRODUCT_NAME}"
Caption "${PRODUCT_NAME} ${VERSION} Setup"
OutFile "${OUTPUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Folder Analyzer"
; A second run offers the folder of the first copy (/D= wins over it).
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
; The welcome and finish pages show the bitmap made for the screen's
; resolution at its own size (PickWizardBitmap), never a scaled one.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAPS}\wizard-96.bmp"
!define MUI_WELCOMEFINISHPAGE_BITMAP_STRETCH NoStretchNoCropNoAlign
!define MUI_CUSTOMFUNCTION_GUIINIT PickWizardBitmap
!define MUI_WELCOMEPAGE_TEXT "This setup installs ${PRODUCT_NAME} ${VERSION} for you alone, the user signed in: it needs no administrator rights and changes nothing for other users.$\r$\n$\r$\nThe program goes to $\"%LOCALAPPDATA%\Programs\Folder Analyzer$\" unless you choose another folder, with an entry in the Start menu and one under Settings > Apps, from which it uninstalls. A copy installed earlier by this setup is replaced.$\r$\n$\r$\n$_CLICK"
; $_CLICK is the page's own "Click Install to start" line, set as the page
; shows (it is empty in .onInit, where the rest of the text is chosen).
!define MUI_DIRECTORYPAGE_TEXT_TOP "$FolderPageText $_CLICK"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT_NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram

Page custom MsiCopyPage MsiCopyPageLeave
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; RefuseWhileRunning FOLDER: returns when the program in FOLDER is not
; running (or not there). A running program cannot be opened for writing:
; Windows locks the file of a running program. While it runs, the message
; offers Retry and Cancel; Cancel (and /S) ends the setup with EXIT_RUNNING
; before anything is changed.
!macro REFUSE_WHILE_RUNNING UN
Function ${UN}RefuseWhileRunning
  Exch $R0
  Push $R1
  retry:
  ${If} ${FileExists} "$R0\${PROGRAM_EXE}"
    ClearErrors
    FileOpen $R1 "$R0\${PROGRAM_EXE}" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT_NAME} is running. Close it, then press Retry." \
        /SD IDCANCEL IDRETRY retry
      SetErrorLevel ${EXIT_RUNNING}
      Quit
    ${EndIf}
    FileClose $R1
  ${EndIf}
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_RUNNING ""
!insertmacro REFUSE_WHILE_RUNNING "un."

Function .onInit
  SetShellVarContext current
  ; The MSI's copy is removed by the MSI: this setup installs nothing over it.
  System::Call 'msi::MsiEnumRelatedProductsW(w "${MSI_UPGRADE_CODE}", i 0, i 0, w .r1) i .r0'
  ${If} $0 == 0
    SetErrorLevel ${EXIT_MSI_INSTALLED}
    ${If} ${Silent}
      Quit
    ${EndIf}
    ; MsiCopyPage says so, and nothing else shows.
    StrCpy $MsiProduct $1
    Return
  ${EndIf}

  Call TakeQuotedFolder

  ReadRegStr $EarlierFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${FileExists} "$EarlierFolder\uninstall.exe"
    StrCpy $EarlierFolder ""
  ${EndIf}
  ${If} $EarlierFolder == ""
    StrCpy $FolderPageText "Setup will install ${PRODUCT_NAME} in the following folder. To install in a different folder, click Browse and select another folder."
  ${Else}
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    StrCpy $FolderPageText "${PRODUCT_NAME} $0 is installed in the folder below. Setup replaces it: it uninstalls that copy (your settings stay) and installs ${VERSION} in the folder you choose."
  ${EndIf}
FunctionEnd

; NSIS itself reads /D= only unquoted, as the last word: "/D=C:\Other Place"
; (as PowerShell's Start-Process passes a word with a space) or
; /D="C:\Other Place" would leave the default folder in place, and the setup
; would install there. Either quoted form sets the folder here; one with no
; folder ends the setup with EXIT_FAILED before anything is changed. The
; process's own command line is read, since NSIS cuts $CMDLINE at an
; unquoted /D=.
Function TakeQuotedFolder
  System::Call 'kernel32::GetCommandLineW() w .r0'
  StrLen $1 $0
  StrCpy $2 0
  ${DoWhile} $2 < $1
    StrCpy $3 $0 4 $2
    IntOp $4 $2 - 1
    ${If} $4 >= 0
      StrCpy $5 $0 1 $4
    ${Else}
      StrCpy $5 " "
    ${EndIf}
    ${If} $3 S== '"/D='
    ${OrIf} $3 S== '/D="'
    ${AndIf} $5 == " "
      ; The folder runs from after the quote to the next one (or the end).
      IntOp $2 $2 + 4
      StrCpy $6 $0 "" $2
      StrLen $7 $6
      StrCpy $4 0
      ${DoWhile} $4 < $7
        StrCpy $3 $6 1 $4
        ${IfThen} $3 == '"' ${|} ${Break} ${|}
        IntOp $4 $4 + 1
      ${Loop}
      StrCpy $6 $6 $4
      ${If} $6 == ""
        MessageBox MB_OK|MB_ICONSTOP "No folder follows /D=. Give one, as in$\r$\n$\r$\nsetup.exe /S /D=C:\Other Place" /SD IDOK
        SetErrorLevel ${EXIT_FAILED}
        Quit
      ${EndIf}
      StrCpy $INSTDIR $6
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
FunctionEnd

; The page over the MSI's copy, in place of all others: how to remove that
; copy, its msiexec command in a field of its own, where it stays on one line
; and can be copied (a message box wraps it at its spaces and hyphens).
; Close ends the setup with EXIT_MSI_INSTALLED, nothing changed.
Function MsiCopyPage
  ${If} $MsiProduct == ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Already installed" "This setup installs nothing over the copy the MSI installed."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 30u "${PRODUCT_NAME} is already installed by its MSI installer. Uninstall that copy first, under Settings > Apps or with"
  Pop $0
  ${NSD_CreateText} 0 34u 100% 13u "msiexec /x $MsiProduct"
  Pop $0
  SendMessage $0 ${EM_SETREADONLY} 1 0
  ${NSD_CreateLabel} 0 54u 100% 12u "then run this setup again."
  Pop $0
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:Close"
  GetDlgItem $0 $HWNDPARENT 3
  ShowWindow $0 ${SW_HIDE}
  nsDialogs::Show
FunctionEnd

Function MsiCopyPageLeave
  Quit
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The bitmap of the welcome and finish pages, drawn for the screen's
; resolution (96, 120, 144 or 192 dpi, the nearest one below), in place of
; the 96-dpi one the pages load.
Function PickWizardBitmap
  System::Call 'user32::GetDC(p 0) p .r1'
  System::Call 'gdi32::GetDeviceCaps(p r1, i 90) i .r0' ; LOGPIXELSY
  System::Call 'user32::ReleaseDC(p 0, p r1)'
  ${If} $0 >= 192
    File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${WIZARD_BITMAPS}\wizard-192.bmp"
  ${ElseIf} $0 >= 144
    File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${WIZARD_BITMAPS}\wizard-144.bmp"
  ${ElseIf} $0 >= 120
    File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${WIZARD_BITMAPS}\wizard-120.bmp"
  ${EndIf}
FunctionEnd

; The folder page shows the folder as it is written, without the backslash
; that the page puts at its end.
Function ShowFolder
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $0 $0 1019
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
FunctionEnd

; RemoveCopy FOLDER: runs the uninstaller of the copy in FOLDER in place
; (_?=) and waits; the user's settings stay. A copy it cannot remove ends
; the setup.
Function RemoveCopy
  Exch $R0
  Push $R1
  ClearErrors
  ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R1
  ${If} ${Errors}
  ${OrIf} $R1 != 0
    MessageBox MB_OK|MB_ICONSTOP "The copy of ${PRODUCT_NAME} in $R0 could not be uninstalled (status $R1)." /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
  ${EndIf}
  ; An uninstaller run in place leaves itself behind.
  Delete "$R0\uninstall.exe"
  RMDir "$R0"
  Pop $R1
  Pop $R0
FunctionEnd

; As the Start-menu entry starts it: in the settings folder.
Function StartProgram
  SetOutPath "${SETTINGS_FOLDER}"
  Exec '"$INSTDIR\folder_analyzer.exe"'
FunctionEnd

Section "Program"
  ; Nothing is removed or written while a copy this setup replaces runs.
  Push $INSTDIR
  Call RefuseWhileRunning
  ${If} $EarlierFolder != ""
    Push $EarlierFolder
    Call RefuseWhileRunning
  ${EndIf}
  ; The earlier copy goes first, wherever it is, so that one copy and one
  ; entry remain and none of its files that this version no longer has
  ; stays behind; so does an earlier copy in the chosen folder.
  ${If} $EarlierFolder != ""
    Push $EarlierFolder
    Call RemoveCopy
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    Push $INSTDIR
    Call RemoveCopy
  ${EndIf}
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

  ; Explorer puts a folder's path for %1 and a drive's root, such as C:\,
  ; with its backslash; quoted, that backslash would escape the closing
  ; quote ("C:\" reads as C:"), and a drive's root holds no space.
  WriteRegStr HKCU "${VERB_DIRECTORY_KEY}" "" "${VERB_TEXT}"
  WriteRegStr HKCU "${VERB_DIRECTORY_KEY}" "Icon" "$INSTDIR\folder_analyzer.exe,0"
  WriteRegStr HKCU "${VERB_DIRECTORY_KEY}\command" "" '"$INSTDIR\folder_analyzer.exe" "%1"'
  WriteRegStr HKCU "${VERB_DRIVE_KEY}" "" "${VERB_TEXT}"
  WriteRegStr HKCU "${VERB_DRIVE_KEY}" "Icon" "$INSTDIR\folder_analyzer.exe,0"
  WriteRegStr HKCU "${VERB_DRIVE_KEY}\command" "" '"$INSTDIR\folder_analyzer.exe" %1'
SectionEnd

; Removes what the setup installed, file by file, and each folder once it
; is empty: a folder the user chose that held other files keeps them, and
; the folder above it (such as %LOCALAPPDATA%\Programs, which Windows owns)
; stays. The settings folder goes only when empty, so the user's settings
; file stays. Nothing goes while the program runs.
Section "Uninstall"
  Push $INSTDIR
  Call un.RefuseWhileRunning
  !include "${FILE_LIST}.uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  RMDir "${SETTINGS_FOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${VERB_DIRECTORY_KEY}"
  DeleteRegKey HKCU "${VERB_DRIVE_KEY}"
SectionEnd
