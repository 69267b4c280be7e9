; The Windows installer of one edition: the standalone program, the renderer
; and the edition's sounds in Program Files, the VST3 plugin in the common VST3 folder,
; the sounds as VST3 presets where VST3 hosts look for them, the manual,
; Start-menu shortcuts to the program and the manual, and an uninstaller that
; Windows lists with the installed programs. /S installs (and uninstalls)
; without asking anything.
;
; makensis -DEDITION=plimosynth55 -DVERSION=1.0.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> installer.nsi
; STAGE holds EDITION.exe, EDITION.vst3\, plimosynth-render.exe, EDITION.ico, LICENSE,
; presets\ (the sounds that come with the edition), vst3-presets\ (the same
; sounds as .vstpreset files) and manual\ (manual.html and its pictures).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${EDITION}"
!define VST3_BUNDLE "$COMMONFILES64\VST3\${EDITION}.vst3"
; %PROGRAMDATA%, with the shell's folders set for all users.
!define VST3_PRESETS_COMPANY "$APPDATA\VST3 Presets\plimosynth"
!define VST3_PRESETS "${VST3_PRESETS_COMPANY}\${EDITION}"

Name "${EDITION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${EDITION}"
BrandingText "${EDITION} ${VERSION}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${EDITION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${EDITION} installer"
VIAddVersionKey "CompanyName" "plimosynth"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${STAGE}\${EDITION}.ico"
!define MUI_UNICON "${STAGE}\${EDITION}.ico"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "${EDITION}"
    SetShellVarContext all

    SetOutPath "$INSTDIR"
    File "${STAGE}\${EDITION}.exe"
    File "${STAGE}\plimosynth-render.exe"
    File "${STAGE}\${EDITION}.ico"
    File /oname=LICENSE.txt "${STAGE}\LICENSE"
    SetOutPath "$INSTDIR\presets"
    File "${STAGE}\presets\*.state"
    SetOutPath "$INSTDIR"
    File "${STAGE}\manual\manual.html"
    SetOutPath "$INSTDIR\manual"
    File "${STAGE}\manual\manual\*.png"

    SetOutPath "${VST3_BUNDLE}\Contents\x86_64-win"
    File "${STAGE}\${EDITION}.vst3\Contents\x86_64-win\${EDITION}.vst3"

    SetOutPath "${VST3_PRESETS}"
    File "${STAGE}\vst3-presets\*.vstpreset"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${EDITION}.lnk" "$INSTDIR\${EDITION}.exe" "" "$INSTDIR\${EDITION}.ico"
    CreateShortcut "$SMPROGRAMS\${EDITION} manual.lnk" "$INSTDIR\manual.html"

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${GetSize} "${VST3_BUNDLE}" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${EDITION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "plimosynth"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://plimosynth.org"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EDITION}.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all

    Delete "$SMPROGRAMS\${EDITION}.lnk"
    Delete "$SMPROGRAMS\${EDITION} manual.lnk"

    Delete "${VST3_BUNDLE}\Contents\x86_64-win\${EDITION}.vst3"
    RMDir "${VST3_BUNDLE}\Contents\x86_64-win"
    RMDir "${VST3_BUNDLE}\Contents"
    RMDir "${VST3_BUNDLE}"
    ; The common VST3 folder goes too when nothing else is left in it.
    RMDir "$COMMONFILES64\VST3"

    Delete "${VST3_PRESETS}\*.vstpreset"
    RMDir "${VST3_PRESETS}"
    ; So do the company's and the common preset folders.
    RMDir "${VST3_PRESETS_COMPANY}"
    RMDir "$APPDATA\VST3 Presets"

    Delete "$INSTDIR\${EDITION}.exe"
    Delete "$INSTDIR\plimosynth-render.exe"
    Delete "$INSTDIR\${EDITION}.ico"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\presets\*.state"
    RMDir "$INSTDIR\presets"
    Delete "$INSTDIR\manual\*.png"
    RMDir "$INSTDIR\manual"
    Delete "$INSTDIR\manual.html"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
