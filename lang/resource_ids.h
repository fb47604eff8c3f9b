/* Resource identifiers shared by the program and the language plug-ins.
   Read by the resource compiler as well as by C++, so only #define lines.
   The numbers are fixed: every plug-in must use them. */
#ifndef QX_LANG_RESOURCE_IDS_H
#define QX_LANG_RESOURCE_IDS_H

/* ---- Menus (plug-in) ---- */
#define IDR_MAIN_MENU 110
#define IDR_SEARCH_POPUP 4000
#define IDR_LAUNCHER_MENU 500 /* the menu of dialog 500 */

/* Positions inside the main menu: the File menu is submenu 0, and inside it
   submenu 12 lists the recent folders and submenu 13 the recent files. */
#define MAIN_MENU_FILE_POS 0
#define FILE_MENU_RECENT_FOLDERS_POS 12
#define FILE_MENU_RECENT_FILES_POS 13

/* ---- Dialog templates (plug-in) ---- */
#define IDD_ABOUT 200
#define IDD_ROM_INFO 210
#define IDD_MOVIE_INFO 220
#define IDD_AVI_CONVERT 230
#define IDD_EMULATOR 300
#define IDD_GRAPHICS 301
#define IDD_SOUND 302
#define IDD_FOLDER 303
#define IDD_SHORTCUT 304
#define IDD_LANGUAGE 305
#define IDD_MOVIE 306
#define IDD_PALETTE_EDIT 320
#define IDD_GAME_OPTION 350
#define IDD_CONTROLLER 400
#define IDD_CONTROLLER_PAD1 401
#define IDD_CONTROLLER_PAD2 402
#define IDD_CONTROLLER_PAD3 403
#define IDD_CONTROLLER_PAD4 404
#define IDD_CONTROLLER_CRAZY_CLIMBER 405
#define IDD_CONTROLLER_NSF 406
#define IDD_CONTROLLER_FAMILY_TRAINER 407
#define IDD_CONTROLLER_EXCITING_BOXING 408
#define IDD_CONTROLLER_MAHJANG 409
#define IDD_CONTROLLER_VS_UNISYSTEM 410
#define IDD_JOY_AXIS 450
#define IDD_BARCODE 480
#define IDD_DIP_SWITCH 481
#define IDD_LAUNCHER 500
#define IDD_LAUNCHER_COLUMNS 502
#define IDD_LAUNCHER_HEADER_EDIT 503
#define IDD_LAUNCHER_FOLDERS 504
#define IDD_CHEAT_SEARCH 600
#define IDD_CHEAT_LIST 601
#define IDD_CHEAT_EDIT 602
#define IDD_CHEAT_INPUT 603
#define IDD_LEGACY_NETPLAY 800
// Controls of the direct link's dialog.
#define IDC_LINK_PORT 8000
#define IDC_LINK_FRAMES 8001
#define IDC_LINK_HOST 8002
#define IDC_LINK_NICKNAME 8003
#define IDC_LINK_HOST_RADIO 8010
#define IDC_LINK_CONNECT_RADIO 8011
#define IDC_LINK_CONNECT 8020
#define IDC_LINK_STATUS 8030
#define IDD_CHAT 801

/* Controls of the settings dialogs (numbers fixed by the dialogs' code):
   ROM information 1100-1111, movie information 1150-1154, emulator
   1200-1215, graphics 1300-1321, sound 1400-1422, folders 1500-1523,
   shortcut list 1600, language list 1700, movie options 1800-1808, game
   options 1900-1904, controllers 2000-2001 with key buttons 2010-2041 and
   rapid-fire lists 2050-2051 on the pages, joystick axes 2200-2225. */
#define IDC_DEFAULTS 101

/* ---- The program's own resources ---- */
#define IDD_NETPLAY 811
#define IDD_AUTO_MOVIE_CHAT 812
#define IDD_MATTERBRIDGE 813
#define IDD_AVI_ADVANCED 814
#define IDD_NETPLAY_ENCRYPTION 8150
#define IDD_NETPLAY_WAITING_GAMES 8151
#define IDD_NETPLAY_ADVANCED_ENCRYPTION 8158
#define IDR_ROM_TITLE_DATABASE 810 /* RCDATA */
#define IDI_PROGRAM 111
#define IDB_CHEAT_STATES 112
#define IDB_LAUNCHER_KINDS 113
#define IDI_SORT_ASCENDING 114
#define IDI_SORT_DESCENDING 115
#define IDS_CMD_KAILLERA 1760
#define IDS_CMD_AUTO_MOVIE_CHAT 1761

/* ---- Strings (plug-in) ----
   The numbered messages 1-7, 16-23, 32-40, 48 and 49 are listed in
   base/messages.h; their English texts in lang/english_messages.inc. */
#define IDS_LINK_VERSION_MISMATCH 50
#define IDS_LINK_GAME_MISMATCH 51
#define IDS_OPEN_ROM_TITLE 256
#define IDS_OPEN_PALETTE_TITLE 257
#define IDS_BROWSE_FOLDER_TITLE 258
#define IDS_SAVE_PALETTE_TITLE 259
#define IDS_WAVE_RECORD_TITLE 272
#define IDS_MOVIE_PLAY_TITLE 280
#define IDS_MOVIE_RECORD_TITLE 281
#define IDS_MOVIE_APPEND_TITLE 282
#define IDS_CHEAT_OPEN_TITLE 288
#define IDS_CHEAT_SAVE_TITLE 289
#define IDS_GENIE_OPEN_TITLE 290
#define IDS_TAPE_PLAY_TITLE 296
#define IDS_TAPE_RECORD_TITLE 297
#define IDS_PRIORITY_FIRST 512 /* 512-518: thread priority 0..6 */
#define IDS_SOUND_FILTER_FIRST 528 /* 528-532: sound filter type 0..4 */
#define IDS_KEYS_PRIMARY 544
#define IDS_KEYS_ALTERNATE 545
#define IDS_RENDER_METHOD_FIRST 560 /* 560-564: render method 0..4 */
#define IDS_IRQ_TYPE_FIRST 565 /* 565-566: IRQ type 0..1 */
#define IDS_VIDEO_MODE_FIRST 567 /* 567-568: NTSC, PAL */
#define IDS_SHORTCUT_PROMPT 1024
#define IDS_SHORTCUT_COLUMN_COMMAND 1025
#define IDS_SHORTCUT_COLUMN_PRIMARY 1026
#define IDS_SHORTCUT_COLUMN_ALTERNATE 1027
#define IDS_LAUNCHER_STATUS 1280 /* format: probed count, total */
#define IDS_LAUNCHER_REWRITE_HEADER 1281
#define IDS_LAUNCHER_COLUMN_FIRST 1296 /* 1296-1310: column kind 0..14 */
#define IDS_LINK_STATUS_START 1536
#define IDS_LINK_STATUS_LISTENING 1537
#define IDS_LINK_STATUS_CONNECTING 1538
#define IDS_CHEAT_COLUMN_CODE 1792
#define IDS_CHEAT_COLUMN_COMMENT 1793
#define IDS_SEARCH_COLUMN_ADDRESS 1794
#define IDS_SEARCH_COLUMN_CURRENT 1795
#define IDS_SEARCH_COLUMN_PREVIOUS 1796

/* Command names of the shortcut table (1040-1261). */
#define IDS_CMD_OPEN 1040
#define IDS_CMD_CLOSE 1041
#define IDS_CMD_LAUNCHER 1044
#define IDS_CMD_ROM_INFO 1045
#define IDS_CMD_WAVE_RECORD 1046
#define IDS_CMD_NETPLAY_START 1048
#define IDS_CMD_NETPLAY_END 1049
#define IDS_CMD_NETPLAY_CHAT 1050
#define IDS_CMD_EXIT 1055
#define IDS_CMD_HW_RESET 1056
#define IDS_CMD_SW_RESET 1057
#define IDS_CMD_PAUSE 1058
#define IDS_CMD_THROTTLE 1059
#define IDS_CMD_FRAMESKIP_AUTO 1060
#define IDS_CMD_FRAMESKIP_UP 1061
#define IDS_CMD_FRAMESKIP_DOWN 1062
#define IDS_CMD_ONE_FRAME 1063
#define IDS_CMD_THROTTLE_HOLD 1064
#define IDS_CMD_QUICK_LOAD 1072
#define IDS_CMD_QUICK_SAVE 1073
#define IDS_CMD_STATE_NEXT 1074
#define IDS_CMD_STATE_PREV 1075
#define IDS_CMD_STATE_SLOT_FIRST 1088 /* 1088-1097: slot 0..9 */
#define IDS_CMD_DISK_EJECT 1104
#define IDS_CMD_DISK_SIDE_FIRST 1105 /* 1105-1112: side 0..7 */
#define IDS_CMD_MOVIE_INFO 1120
#define IDS_CMD_MOVIE_PLAY 1121
#define IDS_CMD_MOVIE_RECORD 1122
#define IDS_CMD_MOVIE_APPEND 1123
#define IDS_CMD_MOVIE_STOP 1124
#define IDS_CMD_AVI_CONVERT 1125
#define IDS_CMD_TAPE_PLAY 1128
#define IDS_CMD_TAPE_RECORD 1129
#define IDS_CMD_TAPE_STOP 1130
#define IDS_CMD_ZOOM_FIRST 1136 /* 1136-1139: zoom 1..4 */
#define IDS_CMD_FULLSCREEN 1144
#define IDS_CMD_SNAPSHOT 1152
#define IDS_CMD_FPS_DISP 1153
#define IDS_CMD_ASPECT 1154
#define IDS_CMD_TVFRAME 1155
#define IDS_CMD_SCANLINE 1156
#define IDS_CMD_ALLLINE 1157
#define IDS_CMD_SPRITEMAX 1158
#define IDS_CMD_SYNCDRAW 1159
#define IDS_CMD_MAXZOOM 1160
#define IDS_CMD_LEFTCLIP 1161
#define IDS_CMD_CHANNEL_FIRST 1168 /* 1168-1181: sound channel 0..13 */
#define IDS_CMD_CHEAT_SEARCH 1184
#define IDS_CMD_CHEAT_LIST 1185
#define IDS_CMD_CHEAT_ENABLE_ALL 1186
#define IDS_CMD_CHEAT_DISABLE_ALL 1187
#define IDS_CMD_GENIE_FILE 1188
#define IDS_CMD_VIEW_PATTERN 1200
#define IDS_CMD_VIEW_NAMETABLE 1201
#define IDS_CMD_VIEW_PALETTE 1202
#define IDS_CMD_VIEW_MEMORY 1203
#define IDS_CMD_STATE_LOAD_FIRST 1216 /* 1216-1225: slot 0..9 */
#define IDS_CMD_STATE_SAVE_FIRST 1232 /* 1232-1241: slot 0..9 */

/* ---- Menu commands ----
   Shared by menu 110, the shortcut table and the main window. */
#define IDM_OPEN 32768
#define IDM_CLOSE 32769
#define IDM_EXIT 32770
#define IDM_LAUNCHER 32784
#define IDM_ROM_INFO 32800
#define IDM_WAVE_RECORD 32808
#define IDM_ABOUT 32896
#define IDM_HELP 32897
#define IDM_NETPLAY_START 32976
#define IDM_NETPLAY_END 32977
#define IDM_NETPLAY_CHAT 32978
#define IDM_MOVIE_RECORD 32992
#define IDM_MOVIE_APPEND 32993
#define IDM_MOVIE_PLAY 32994
#define IDM_MOVIE_STOP 32995
#define IDM_MOVIE_INFO 32996
#define IDM_AVI_CONVERT 33000
#define IDM_HW_RESET 33024
#define IDM_SW_RESET 33025
#define IDM_PAUSE 33026
#define IDM_QUICK_LOAD 33027
#define IDM_QUICK_SAVE 33028
#define IDM_STATE_SLOT_FIRST 33040 /* 33040-33049: current slot 0..9 */
#define IDM_DISK_EJECT 33056
#define IDM_DISK_SIDE_FIRST 33057 /* 33057-33064: insert side 0..7 */
#define IDM_EXPANSION_FIRST 33072 /* 33072-33087: expansion device type 0..15 */
#define IDM_STATE_LOAD_FIRST 33088 /* 33088-33097 */
#define IDM_STATE_SAVE_FIRST 33104 /* 33104-33113 */
#define IDM_TAPE_PLAY 33152
#define IDM_TAPE_RECORD 33153
#define IDM_TAPE_STOP 33154
#define IDM_BARCODE 33168
#define IDM_VS_DIP_SWITCH 33172
#define IDM_TURBOFILE_BANK_FIRST 33184 /* 33184-33187 */
#define IDM_CFG_EMULATOR 33280
#define IDM_CFG_GRAPHICS 33281
#define IDM_CFG_SOUND 33282
#define IDM_CFG_CONTROLLER 33283
#define IDM_CFG_SHORTCUT 33284
#define IDM_CFG_FOLDER 33285
#define IDM_CFG_LANGUAGE 33286
#define IDM_CFG_MOVIE 33287
#define IDM_CFG_GAME_OPTION 33288
#define IDM_CFG_JOY_AXIS 33289
#define IDM_PALETTE_EDIT 33290
#define IDM_ZOOM_FIRST 33312 /* 33312-33315: zoom 1..4 */
#define IDM_CHANNEL_FIRST 33328 /* 33328-33343: sound channel 0..15 */
#define IDM_RECENT_FILE_FIRST 33536 /* 33536-33545 */
#define IDM_RECENT_FOLDER_FIRST 33552 /* 33552-33561 */
#define IDM_CHEAT_SEARCH 34816
#define IDM_CHEAT_LIST 34817
#define IDM_GENIE_FILE 34818
#define IDM_CHEAT_ENABLE_ALL 34819
#define IDM_CHEAT_DISABLE_ALL 34820
#define IDM_AUTO_IPS 34832
#define IDM_VIEW_PATTERN 35072
#define IDM_VIEW_NAMETABLE 35073
#define IDM_VIEW_PALETTE 35074
#define IDM_VIEW_MEMORY 35088
#define IDM_AUTO_MOVIE_CHAT 36592 /* inserted by the program */
#define IDM_KAILLERA 36593 /* inserted by the program */
#define IDM_CHAT_WINDOW 36594 /* inserted by the program */
#define IDM_MATTERBRIDGE 36595 /* inserted by the program */
#define IDM_NETPLAY_ENCRYPTION 36596 /* inserted by the program */
#define IDM_STATE_NEXT 36864
#define IDM_STATE_PREV 36865
#define IDM_THROTTLE 36866
#define IDM_FULLSCREEN 36867
#define IDM_FPS_DISP 36868
#define IDM_ASPECT 36869
#define IDM_TVFRAME 36870
#define IDM_SCANLINE 36871
#define IDM_ALLLINE 36872
#define IDM_SPRITEMAX 36873
#define IDM_SYNCDRAW 36874
#define IDM_MAXZOOM 36875
#define IDM_SNAPSHOT 36876
#define IDM_FRAMESKIP_AUTO 36877
#define IDM_FRAMESKIP_UP 36878
#define IDM_FRAMESKIP_DOWN 36879
#define IDM_LEFTCLIP 36880
#define IDM_ONE_FRAME 36881
#define IDM_THROTTLE_HOLD 36882 /* key only, no menu item */
#define IDM_FILTER_FIRST 37120 /* 37120-37126: graphics filter 0..6 */

/* Menu 500 of the launcher window. */
#define IDM_LCH_FOLDERS 40960
#define IDM_LCH_COLUMNS 40961
#define IDM_LCH_EDIT_HEADER 40962
#define IDM_LCH_RESCAN 40963
#define IDM_LCH_LIST_FIRST 40976 /* 40976-40985: list 0..9 */

/* ---- Controls of the launcher dialogs ---- */
#define IDC_LCH_LIST 3000
#define IDC_LCH_STATUS 3001 /* made by the window itself */
#define IDC_LCH_HIDDEN_COLUMNS 3100
#define IDC_LCH_SHOWN_COLUMNS 3101
#define IDC_LCH_HIDE 3102
#define IDC_LCH_SHOW 3103
#define IDC_LCH_UP 3104
#define IDC_LCH_DOWN 3105
#define IDC_LCH_MAPPER 3200
#define IDC_LCH_VERTICAL 3201
#define IDC_LCH_BATTERY 3202
#define IDC_LCH_FOUR_SCREEN 3203
#define IDC_LCH_TRAINER 3204
#define IDC_LCH_VS 3205
#define IDC_LCH_FOLDER_LIST 3300
#define IDC_LCH_FOLDER_ADD 3302
#define IDC_LCH_FOLDER_REMOVE 3303

/* ---- Controls of the About box (template 200) ---- */
#define IDC_ABOUT_VERSION 1000
#define IDC_ABOUT_ICON 1001
#define IDC_ABOUT_WEB 1002
#define IDC_ABOUT_MAIL 1004

/* ---- Controls of the barcode window (480) and the DIP-switch dialog (481) ---- */
#define IDC_BARCODE_DIGITS 2100
#define IDC_BARCODE_SEND 2101
#define IDC_BARCODE_RANDOM 2102
#define IDC_DIP_LABEL_FIRST 2150 /* 2150-2157: the names of switch groups 0-7 */
#define IDC_DIP_COMBO_FIRST 2160 /* 2160-2167: their drop-down lists */

/* ---- Controls of the chat window (template 801) ---- */
#define IDC_CHAT_LOG 8100
#define IDC_CHAT_INPUT 8101
#define IDC_CHAT_SEND 8110

/* Pop-up menu 4000 of the cheat search window. */
#define IDM_SEARCH_ADD_CHEAT 38912

/* ---- Controls of the palette editor (template 320) ---- */
#define IDC_PALETTE_RESET 101 /* back to the palette the editor opened with */
#define IDC_PALETTE_RED 2300 /* 2300-2302: red, green, blue edits */
#define IDC_PALETTE_SPIN_FIRST 2310 /* 2310-2312: their up-down controls */
#define IDC_PALETTE_SLIDER_FIRST 2320 /* 2320-2322: their track bars */
#define IDC_PALETTE_COPY 2330
#define IDC_PALETTE_UNDO 2340
#define IDC_PALETTE_LOAD 2341
#define IDC_PALETTE_SAVE 2342
#define IDC_PALETTE_INDEX 2350

/* ---- Controls of the cheat dialogs ---- */
/* Template 600, the cheat search window. */
#define IDC_SEARCH_RESULTS 4001
#define IDC_SEARCH_DECIMAL 4002
#define IDC_SEARCH_HEX 4003
#define IDC_SEARCH_SIZE_FIRST 4004 /* 4004-4007: values of 1-4 bytes */
#define IDC_SEARCH_RAM 4008
#define IDC_SEARCH_CART_RAM 4009
#define IDC_SEARCH_START 4011
#define IDC_SEARCH_UPDATE 4012
#define IDC_SEARCH_UNDO 4013
#define IDC_SEARCH_COMPARE_FIRST 4014 /* 4014-4019: =, !=, <, >, <=, >= */
#define IDC_SEARCH_VALUE 4020
#define IDC_SEARCH_FIND_VALUE 4021
#define IDC_SEARCH_POKE_ADDRESS 4022
#define IDC_SEARCH_POKE_VALUE 4023
#define IDC_SEARCH_POKE 4024
/* Template 601, the cheat list. */
#define IDC_CHEAT_CODES 4101
#define IDC_CHEAT_LOAD 4102
#define IDC_CHEAT_SAVE 4103
#define IDC_CHEAT_TYPE_IN 4104
#define IDC_CHEAT_EDIT 4105
#define IDC_CHEAT_ENABLE_ALL 4106
#define IDC_CHEAT_DISABLE_ALL 4107
#define IDC_CHEAT_REMOVE_ALL 4108
#define IDC_CHEAT_DELETE 4109
/* Template 602, editing one code. */
#define IDC_EDIT_ADDRESS 4200
#define IDC_EDIT_DATA 4201
#define IDC_EDIT_COMMENT 4202
#define IDC_EDIT_DECIMAL 4203
#define IDC_EDIT_HEX 4204
#define IDC_EDIT_LENGTH_FIRST 4205 /* 4205-4208: length 1-4 */
#define IDC_EDIT_TYPE_FIRST 4209 /* 4209-4212: type 0-3 */
/* Template 603, a code typed in. */
#define IDC_INPUT_CODE 4300
#define IDC_INPUT_COMMENT 4301

/* Template 230, the AVI conversion. 5021 may be left out of the template:
   the dialog then adds it, as it always adds 5023 and 5025. */
#define IDC_AVI_BROWSE_ROM 5000
#define IDC_AVI_BROWSE_MOVIE 5001
#define IDC_AVI_BROWSE_OUTPUT 5002
#define IDC_AVI_ROM 5003
#define IDC_AVI_MOVIE 5004
#define IDC_AVI_OUTPUT 5005
#define IDC_AVI_START 5006
#define IDC_AVI_FRAME_STEP 5011
#define IDC_AVI_AUDIO_FORMAT 5012
#define IDC_AVI_SOUND_FILTER 5013
#define IDC_AVI_VIDEO_CODEC 5020
#define IDC_AVI_AUDIO_CODEC 5021
#define IDC_AVI_ACM 5023
#define IDC_AVI_ADVANCED 5025

#endif
