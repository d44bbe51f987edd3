// Device change broadcasts (WM_DEVICECHANGE), as far as the program uses them.
#pragma once

// A device was added to or removed from the system.
#define DBT_DEVNODES_CHANGED 0x0007
