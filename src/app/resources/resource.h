// Resource identifiers, shared by the resource script and the code.
#pragma once

#define IDC_STATIC -1

#define IDM_MAIN_MENU 100

// The program's icon: the lowest icon id, so Explorer shows it for the file.
#define IDI_TALLYVOX 1

#define IDD_ABOUT 200
#define IDD_BUTTON_SETUP 300
#define IDD_DAW_SETUP 400
#define IDD_SPEECH_OPTIONS 500
#define IDD_EXTENDER_SETUP 600
#define IDD_BUTTON_NAMES 700
#define IDD_ASSIGN_CODE 720

#define IDM_FILE_EXIT 210
#define IDM_OPTIONS_DAW_SETUP 211
#define IDM_OPTIONS_BUTTON_SETUP 212
#define IDM_HELP_TOPICS 213
#define IDM_HELP_ABOUT 214
#define IDM_OPTIONS_SPEECH 215
#define IDM_OPTIONS_EXTENDER_SETUP 216
#define IDM_OPTIONS_BUTTON_NAMES 217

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

// The extender setup dialog: the extender chosen, its four lists, its place.
#define IDC_EXTENDER_LABEL 601
#define IDC_EXTENDER_LIST 602
#define IDC_XT_DAW_IN_LABEL 603
#define IDC_XT_DAW_IN_LIST 604
#define IDC_XT_DAW_OUT_LABEL 605
#define IDC_XT_DAW_OUT_LIST 606
#define IDC_XT_IN_LABEL 607
#define IDC_XT_IN_LIST 608
#define IDC_XT_OUT_LABEL 609
#define IDC_XT_OUT_LIST 610
#define IDC_XT_PLACE_GROUP 611
#define IDC_XT_LEFT 612
#define IDC_XT_RIGHT 613

// The button names dialog: the keys and their labels, finding a key by
// pressing it, the assignment display's codes and their labels.
#define IDC_KEYS_LABEL 701
#define IDC_KEYS_LIST 702
#define IDC_KEY_LABEL_LABEL 703
#define IDC_KEY_LABEL 704
#define IDC_FIND_KEYS 705
#define IDC_CODES_LABEL 706
#define IDC_CODES_LIST 707
#define IDC_CODE_LABEL_LABEL 708
#define IDC_CODE_LABEL 709
#define IDC_ADD_CODE 710
#define IDC_REMOVE_CODE 711
#define IDC_START_FROM_PRO 712

// The small dialog that asks for a new assignment code's two characters.
#define IDC_NEW_CODE_LABEL 721
#define IDC_NEW_CODE 722
