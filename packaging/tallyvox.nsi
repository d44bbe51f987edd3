; The installer of Tallyvox Lite. Built by tools/package, which defines
;   VERSION  the program's version, e.g. 1.0.0
;   STAGE    the folder holding the files to install
;   OUTFILE  the installer to write
;   STUB     x86-unicode for the shipped 32-bit program, amd64-unicode for
;            the 64-bit one that the Wine check installs
;   ICON     the program's icon, which the installer and uninstaller show
;   SAMPLES  an include file defining the macro SAMPLE_HASH_TESTS, which
;            jumps to the label "sample" when $0 is the SHA-256 of a sample
;            TVX.xml that some version shipped
; A TVX.xml that is none of those samples is the user's: it is never
; overwritten or removed. TVX-Mackie-Control-Pro.xml is ours: users copy it
; over TVX.xml, so it is replaced and removed like the program. Nothing is
; ever written to or removed from the users' own folders (%APPDATA%).

Target ${STUB}
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "${SAMPLES}"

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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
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

; Leaves the SHA-256 of the file on the stack in hexadecimal, or "" when
; the file cannot be read or Windows' cryptography is not there.
!macro FILE_SHA256 UN
Function ${UN}FileSha256
  Exch $0 ; the file, then the hash
  Push $1 ; cryptographic provider
  Push $2 ; hash object
  Push $3 ; file
  Push $4 ; buffer
  Push $5 ; result of a call
  Push $6 ; bytes read, then one byte of the hash
  Push $7 ; the hash so far
  Push $8 ; index
  StrCpy $7 ""
  ClearErrors
  FileOpen $3 $0 r
  ${IfNot} ${Errors}
    System::Alloc 4096
    Pop $4
    ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT: no key container is needed.
    System::Call 'advapi32::CryptAcquireContextW(*p .r1, p 0, p 0, i 24, i 0xF0000000) i .r5'
    ${If} $5 != 0
      ; CALG_SHA_256
      System::Call 'advapi32::CryptCreateHash(p r1, i 0x800C, p 0, i 0, *p .r2) i .r5'
      ${If} $5 != 0
        ${Do}
          System::Call 'kernel32::ReadFile(p r3, p r4, i 4096, *i .r6, p 0) i .r5'
          ${If} $5 == 0
          ${OrIf} $6 == 0
            ${Break}
          ${EndIf}
          System::Call 'advapi32::CryptHashData(p r2, p r4, i r6, i 0) i .r5'
        ${LoopWhile} $5 != 0
        ; Only a file read to its end with every piece hashed has a hash.
        ${If} $5 != 0
          ; HP_HASHVAL
          System::Call 'advapi32::CryptGetHashParam(p r2, i 2, p r4, *i 32, i 0) i .r5'
          ${If} $5 != 0
            ${For} $8 0 31
              IntPtrOp $6 $4 + $8
              System::Call '*$6(&i1 .r6)'
              IntOp $6 $6 & 0xFF
              IntFmt $6 "%02x" $6
              StrCpy $7 "$7$6"
            ${Next}
          ${EndIf}
        ${EndIf}
        System::Call 'advapi32::CryptDestroyHash(p r2)'
      ${EndIf}
      System::Call 'advapi32::CryptReleaseContext(p r1, i 0)'
    ${EndIf}
    System::Free $4
    FileClose $3
  ${EndIf}
  StrCpy $0 $7
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FILE_SHA256 ""
!insertmacro FILE_SHA256 "un."

; Leaves 1 on the stack when the file is a sample TVX.xml exactly as some
; version shipped it, else 0.
!macro IS_SAMPLE UN
Function ${UN}IsSample
  Call ${UN}FileSha256
  Exch $0
  StrCmp $0 "" other
  !insertmacro SAMPLE_HASH_TESTS
other:
  StrCpy $0 0
  Goto done
sample:
  StrCpy $0 1
done:
  Exch $0
FunctionEnd
!macroend
!insertmacro IS_SAMPLE ""
!insertmacro IS_SAMPLE "un."

; Leaves 1 on the stack when Tallyvox Lite runs: its window is there, or
; Windows holds its program file in $INSTDIR open as a running program's
; (in another user's session too).
!macro PROGRAM_RUNS UN
Function ${UN}ProgramRuns
  Push $0
  Push $1
  StrCpy $1 0
  FindWindow $0 "TVXClass"
  ${If} $0 != 0
    StrCpy $1 1
  ${ElseIf} ${FileExists} "$INSTDIR\TallyvoxLite.exe"
    ; GENERIC_WRITE with every sharing mode, OPEN_EXISTING: only a file that
    ; is mapped as a running program refuses with a sharing violation (32).
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\TallyvoxLite.exe", i 0x40000000, i 7, p 0, i 3, i 0, p 0) p .r0 ?e'
    Pop $1
    ${If} $0 P<> -1
      System::Call 'kernel32::CloseHandle(p r0)'
      StrCpy $1 0
    ${ElseIf} $1 != 32
      StrCpy $1 0
    ${Else}
      StrCpy $1 1
    ${EndIf}
  ${EndIf}
  Pop $0
  Exch $1
FunctionEnd
!macroend
!insertmacro PROGRAM_RUNS ""
!insertmacro PROGRAM_RUNS "un."

; The program reads TVX.xml from the folder it starts in, as its shortcut
; starts it: its own.
Function StartProgram
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\TallyvoxLite.exe"'
FunctionEnd

Section "Tallyvox Lite" SecProgram
  SectionIn RO
  ; A running program cannot be replaced: say so before anything changes.
retry:
  Call ProgramRuns
  Pop $0
  ${If} $0 == 1
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION|MB_SETFOREGROUND \
      "Tallyvox Lite is running, so it cannot be installed now. Nothing has been changed.$\r$\n$\r$\nClose Tallyvox Lite (in its window: File, Exit, or Alt+F, X), then choose Retry. Cancel ends the set-up." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Abort "Tallyvox Lite is running: nothing was installed."
  ${EndIf}
  ; The shortcuts and the uninstall entry are for every user of the machine.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}/TallyvoxLite.exe"
  File "${STAGE}/TVXLite.chm"
  File "${STAGE}/Readme.txt"
  File "${STAGE}/TVX-Mackie-Control-Pro.xml"

  ; This version's sample goes in where there is no names file or a sample
  ; of any version; a file of the user's own stays.
  StrCpy $0 1
  ${If} ${FileExists} "$INSTDIR\TVX.xml"
    Push "$INSTDIR\TVX.xml"
    Call IsSample
    Pop $0
  ${EndIf}
  ${If} $0 == 1
    File "${STAGE}/TVX.xml"
  ${Else}
    DetailPrint "TVX.xml holds your own names: kept as it is."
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

Function un.onInit
  ; Nothing is removed while the program runs: it would keep its file and
  ; folder while the rest went.
retry:
  Call un.ProgramRuns
  Pop $0
  ${If} $0 == 1
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION|MB_SETFOREGROUND \
      "Tallyvox Lite is running, so it cannot be uninstalled now. Nothing has been removed.$\r$\n$\r$\nClose Tallyvox Lite (in its window: File, Exit, or Alt+F, X), then choose Retry. Cancel leaves Tallyvox Lite installed." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; Appends the file's name to $1 when it is still in $INSTDIR.
!macro KEPT FILE
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    StrCpy $1 "$1 ${FILE}"
  ${EndIf}
!macroend

Section "Uninstall"
  SetShellVarContext all
  SetOutPath "$TEMP"

  Delete "$INSTDIR\TallyvoxLite.exe"
  Delete "$INSTDIR\TVXLite.chm"
  Delete "$INSTDIR\Readme.txt"
  Delete "$INSTDIR\TVX-Mackie-Control-Pro.xml"
  ; The uninstaller, the shortcuts and the uninstall entry stay as long as
  ; a file of the program does, so that uninstalling can be finished later.
  StrCpy $1 ""
  !insertmacro KEPT "TallyvoxLite.exe"
  !insertmacro KEPT "TVXLite.chm"
  !insertmacro KEPT "Readme.txt"
  !insertmacro KEPT "TVX-Mackie-Control-Pro.xml"
  ${If} $1 != ""
    DetailPrint "Could not remove:$1"
    MessageBox MB_OK|MB_ICONEXCLAMATION|MB_SETFOREGROUND \
      "Tallyvox Lite could not remove these files from $INSTDIR:$1.$\r$\n$\r$\nClose the program that uses them, then uninstall Tallyvox Lite again: it stays in the list of installed programs until then." \
      /SD IDOK
    SetErrorLevel 2
    Abort "Tallyvox Lite is not completely uninstalled."
  ${EndIf}

  ; The names file goes only when it is a sample exactly as some version
  ; shipped it.
  Push "$INSTDIR\TVX.xml"
  Call un.IsSample
  Pop $0
  ${If} $0 == 1
    Delete "$INSTDIR\TVX.xml"
  ${ElseIf} ${FileExists} "$INSTDIR\TVX.xml"
    DetailPrint "TVX.xml holds your own names: kept in $INSTDIR."
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\Uninstall.exe"
  ; Removed only when empty: the user's TVX.xml or reader libraries stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
