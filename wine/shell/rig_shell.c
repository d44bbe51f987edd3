/* rig-shell.exe VERB PATH: the handler the rig registers for help files, so
   that the shell's opening of one reaches the trace as the program asked
   for it: the verb, the file and the folder it was looked up in. */
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "rig_channel.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char* path = argv[2];
  char* slash = strrchr(path, '\\');
  const char* file = slash ? slash + 1 : path;
  char folder[MAX_PATH] = "";
  if (slash) {
    const size_t length = (size_t)(slash - path) + 1;
    memcpy(folder, path, length < sizeof folder ? length : sizeof folder - 1);
  }
  char* verb = RigQuote(argv[1]);
  char* quotedFile = RigQuote(file);
  char* quotedFolder = RigQuote(folder);
  char* head = RigJoin("shell ", verb, " ", quotedFile);
  char* line = RigJoin(head, " ", quotedFolder, NULL);
  RigTrace(line);
  free(line);
  free(head);
  free(quotedFolder);
  free(quotedFile);
  free(verb);
  return 0;
}
