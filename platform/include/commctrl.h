// Host stand-in for the common controls library (comctl32).
#ifndef TALLYVOX_STANDIN_COMMCTRL_H
#define TALLYVOX_STANDIN_COMMCTRL_H

#include <windows.h>

void InitCommonControls();

#endif
