// ole32: apartment initialisation, per thread.
#include <objbase.h>

#include "standin.h"

namespace {
thread_local bool comInitialized = false;
}

HRESULT CoInitialize(LPVOID reserved) {
  (void)reserved;
  if (comInitialized) return S_FALSE;
  comInitialized = true;
  return S_OK;
}

namespace standin {
bool ComInitializedOnThisThread() { return comInitialized; }
}  // namespace standin
