// Resource identifiers, shared by the resource script and the code.
#pragma once

#define IDC_STATIC -1

#define IDM_MAIN_MENU 100

#define IDD_ABOUT 200
#define IDD_BUTTON_SETUP 300
#define IDD_DAW_SETUP 400
#define IDD_SPEECH_OPTIONS 500

#define IDM_FILE_EXIT 210
#define IDM_OPTIONS_DAW_SETUP 211
#define IDM_OPTIONS_BUTTON_SETUP 212
#define IDM_HELP_TOPICS 213
#define IDM_HELP_ABOUT 214
#define IDM_OPTIONS_SPEECH 215

// The About box's line that names the route speaking.
#define IDC_ABOUT_SPEECH 201

#define IDC_IN_PORT_LABEL 110
#define IDC_DAW_IN_LIST 111
#define IDC_OUT_PORT_LABEL 112
#define IDC_SURFACE_OUT_LIST 113
#define IDC_SURFACE_IN_LIST 115
#define IDC_DAW_OUT_LIST 117
#define IDC_SPEAK_CHANGES 301
#define IDC_SPEAK_VALUES 302
