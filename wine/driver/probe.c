#include <windows.h>
#include <mmsystem.h>
#include <stdio.h>
int main(void) {
  UINT ni = midiInGetNumDevs(), no = midiOutGetNumDevs();
  printf("in %u out %u\n", ni, no);
  for (UINT i = 0; i < ni; ++i) { MIDIINCAPSA c; midiInGetDevCapsA(i, &c, sizeof c); printf("in %u %s\n", i, c.szPname); }
  for (UINT i = 0; i < no; ++i) { MIDIOUTCAPSA c; midiOutGetDevCapsA(i, &c, sizeof c); printf("out %u %s\n", i, c.szPname); }
  return 0;
}
