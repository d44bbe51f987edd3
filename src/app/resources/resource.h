// Resource identifiers, shared by the resource script and the code.
#pragma once

#define IDM_MAIN_MENU 100

#define IDM_FILE_EXIT 210
#define IDM_OPTIONS_DAW_SETUP 211
#define IDM_OPTIONS_BUTTON_SETUP 212
#define IDM_HELP_TOPICS 213
#define IDM_HELP_ABOUT 214
