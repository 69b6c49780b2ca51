; The Windows installer of Lumivane, made by scripts/windows/package with Debian's makensis:
;   makensis -DVERSION=1.0.0 -DSTAGE=<installed folder> -DFILES=<list> -DUNFILES=<list>
;            -DOUTFILE=lumivane-1.0.0-setup.exe packaging/windows/lumivane.nsi
; STAGE is the folder `cmake --install` filled; FILES and UNFILES are the lists of its files the
; package script writes, so that the uninstaller removes exactly what the installer put down.
;
; For every account of the PC, in Program Files: a depot's PC serves several engineers in turn, each
; with settings and sealed credentials of their own in %APPDATA%\Lumivane, while the programs can
; only be replaced by an administrator. The FTDI driver, which needs an administrator as well, comes
; from FTDI.
; Silent: setup.exe /S [/D=C:\folder], uninstall.exe /S.

Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include WinVer.nsh
!include FileFunc.nsh

!ifndef VERSION | STAGE | FILES | UNFILES | OUTFILE
  !error "VERSION, STAGE, FILES, UNFILES and OUTFILE are given by scripts/windows/package"
!endif

!define PRODUCT "Lumivane"
!define PUBLISHER "Quorvetex"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumivane"
!define ICON "${__FILEDIR__}/lumivane.ico"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION}: установка"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; No "run now" box on the last page: started from the installer, the program would run with the
; administrator's rights and keep its settings beside itself instead of in the engineer's folder.
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_LINK "$(DriverLinkText)"
!define MUI_FINISHPAGE_LINK_LOCATION "https://ftdichip.com/drivers/d2xx-drivers/"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Where the version installed before lies, if any.
Var PreviousDir

; The first language is the one taken where the system speaks neither.
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

LangString FinishText ${LANG_RUSSIAN} "Lumivane ${VERSION} установлен.$\r$\n$\r$\nДля работы с трекером нужен драйвер FTDI D2XX (ftd2xx.dll): Windows обычно ставит его сама при первом подключении трекера, иначе его можно взять на сайте FTDI.$\r$\n$\r$\nНастройки каждого пользователя хранятся в %APPDATA%\Lumivane."
LangString FinishText ${LANG_ENGLISH} "Lumivane ${VERSION} is installed.$\r$\n$\r$\nThe tracking unit needs FTDI's D2XX driver (ftd2xx.dll): Windows usually installs it by itself when a unit is first plugged in; otherwise it is on FTDI's site.$\r$\n$\r$\nEach user's settings are kept in %APPDATA%\Lumivane."
LangString DriverLinkText ${LANG_RUSSIAN} "Драйвер FTDI D2XX"
LangString DriverLinkText ${LANG_ENGLISH} "FTDI's D2XX driver"
LangString Needs64 ${LANG_RUSSIAN} "Lumivane работает только в 64-разрядной Windows 10 и новее."
LangString Needs64 ${LANG_ENGLISH} "Lumivane runs on 64-bit Windows 10 or later only."
; The shortcuts' names in either language: the uninstaller, which may run in the other, removes both.
!define DEMO_RU "Lumivane (демонстрация)"
!define DEMO_EN "Lumivane (demo)"
!define CONSOLE_RU "Lumivane (командная строка)"
!define CONSOLE_EN "Lumivane (command line)"
LangString DemoName ${LANG_RUSSIAN} "${DEMO_RU}"
LangString DemoName ${LANG_ENGLISH} "${DEMO_EN}"
LangString ConsoleName ${LANG_RUSSIAN} "${CONSOLE_RU}"
LangString ConsoleName ${LANG_ENGLISH} "${CONSOLE_EN}"
LangString OldNotRemoved ${LANG_RUSSIAN} "Не удалось удалить прежнюю версию Lumivane из $PreviousDir."
LangString OldNotRemoved ${LANG_ENGLISH} "The previous version of Lumivane could not be removed from $PreviousDir."

Function .onInit
  ${IfNot} ${RunningX64}
  ${OrIfNot} ${AtLeastWin10}
    MessageBox MB_ICONSTOP|MB_OK "$(Needs64)" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
  ; A new version goes where the old one is, unless /D says otherwise.
  ReadRegStr $PreviousDir HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $PreviousDir != ""
  ${AndIf} $INSTDIR == "$PROGRAMFILES64\${PRODUCT}"
    StrCpy $INSTDIR $PreviousDir
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Lumivane"
  ; The previous version's uninstaller takes away its own files (some may be gone from this one),
  ; wherever it was installed, and leaves the users' settings, as it always does.
  ${If} $PreviousDir != ""
  ${AndIf} ${FileExists} "$PreviousDir\uninstall.exe"
    ExecWait '"$PreviousDir\uninstall.exe" /S _?=$PreviousDir' $0
    ${If} $0 != 0
      MessageBox MB_ICONSTOP|MB_OK "$(OldNotRemoved)" /SD IDOK
      Abort
    ${EndIf}
    Delete "$PreviousDir\uninstall.exe"
    RMDir "$PreviousDir"
  ${EndIf}

  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\lumivane.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(DemoName).lnk" "$INSTDIR\lumivane-demo.exe"
  ; A console that starts in the programs' folder, where lumivane-cli is found by its name.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(ConsoleName).lnk" "$SYSDIR\cmd.exe" "/k lumivane-cli.exe help" \
    "$INSTDIR\lumivane-cli.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lumivane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put down: a settings file that a program run with an administrator's
; rights left beside itself stays, and with it the folder; the users' settings in their
; %APPDATA%\Lumivane are theirs and stay too.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${DEMO_RU}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${DEMO_EN}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${CONSOLE_RU}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${CONSOLE_EN}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
