; The installer of Tallyvox Lite. Built by tools/package, which defines
;   VERSION  the program's version, e.g. 1.0.0
;   STAGE    the folder holding the files to install
;   OUTFILE  the installer to write
;   STUB     x86-unicode for the shipped 32-bit program, amd64-unicode for
;            the 64-bit one that the Wine check installs
; A TVX.xml that differs from the sample is the user's: it is never
; overwritten or removed. TVX-Mackie-Control-Pro.xml is ours: users copy it
; over TVX.xml, so it is replaced and removed like the program.

Target ${STUB}
!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Tallyvox Lite"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TallyvoxLite"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
; Crisp rather than stretched at 150 or 200 %.
ManifestDPIAware true
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "Velbrook"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Velbrook"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} set-up"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

; The pages name the program where they would name the installer system.
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Readme.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
; Unchecked: Enter alone finishes without starting the program.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Leaves 1 on the stack when the two files hold the same bytes, else 0.
!macro SAME_FILES UN
Function ${UN}SameFiles
  Exch $1 ; second file
  Exch
  Exch $0 ; first file
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $5 0
  FileOpen $2 $0 r
  ${If} $2 == ""
    Goto done
  ${EndIf}
  FileOpen $3 $1 r
  ${If} $3 == ""
    FileClose $2
    Goto done
  ${EndIf}
  ${Do}
    ClearErrors
    FileReadByte $2 $0
    ${If} ${Errors}
      ; The first file ended: the same only if the second ends here too.
      ClearErrors
      FileReadByte $3 $1
      ${If} ${Errors}
        StrCpy $5 1
      ${EndIf}
      ${Break}
    ${EndIf}
    FileReadByte $3 $4
    ${If} ${Errors}
    ${OrIf} $0 != $4
      ${Break}
    ${EndIf}
  ${Loop}
  FileClose $3
  FileClose $2
done:
  Pop $4
  Pop $3
  Pop $2
  Exch $5
  Exch 2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro SAME_FILES ""
!insertmacro SAME_FILES "un."

; The program reads TVX.xml from the folder it starts in, as its shortcut
; starts it: its own.
Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\TallyvoxLite.exe"'
FunctionEnd

Section "Tallyvox Lite" SecProgram
  SectionIn RO
  ; The shortcuts and the uninstall entry are for every user of the machine.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}/TallyvoxLite.exe"
  File "${STAGE}/TVXLite.chm"
  File "${STAGE}/Readme.txt"
  File "${STAGE}/TVX-Mackie-Control-Pro.xml"

  ; The sample goes in only where there is no names file or the old sample.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "${STAGE}/TVX.xml"
  SetOutPath "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\TVX.xml"
    Push "$INSTDIR\TVX.xml"
    Push "$PLUGINSDIR\TVX.xml"
    Call SameFiles
    Pop $0
    ${If} $0 == 1
      DetailPrint "TVX.xml is the sample already."
    ${Else}
      DetailPrint "TVX.xml holds your own names: kept as it is."
    ${EndIf}
  ${Else}
    CopyFiles /SILENT "$PLUGINSDIR\TVX.xml" "$INSTDIR\TVX.xml"
  ${EndIf}

  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The shortcut starts in $OUTDIR, the program's folder, where .\TVX.xml is.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\TallyvoxLite.exe" "" \
    "$INSTDIR\TallyvoxLite.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk" "$INSTDIR\TVXLite.chm"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Velbrook"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\TallyvoxLite.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; The names file goes only when it is still the sample this uninstaller
  ; carries.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "${STAGE}/TVX.xml"
  Push "$INSTDIR\TVX.xml"
  Push "$PLUGINSDIR\TVX.xml"
  Call un.SameFiles
  Pop $0
  ${If} $0 == 1
    Delete "$INSTDIR\TVX.xml"
  ${ElseIf} ${FileExists} "$INSTDIR\TVX.xml"
    DetailPrint "TVX.xml holds your own names: kept in $INSTDIR."
  ${EndIf}
  SetOutPath "$TEMP"

  Delete "$INSTDIR\TallyvoxLite.exe"
  Delete "$INSTDIR\TVXLite.chm"
  Delete "$INSTDIR\Readme.txt"
  Delete "$INSTDIR\TVX-Mackie-Control-Pro.xml"
  Delete "$INSTDIR\Uninstall.exe"
  ; Removed only when empty: the user's TVX.xml or reader libraries stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
