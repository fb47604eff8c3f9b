/* Control identifiers of the program's own dialogs (shell/quenatrix.rc).
   Read by the resource compiler as well as by C++, so only #define lines. */
#ifndef QX_SHELL_QUENATRIX_RES_H
#define QX_SHELL_QUENATRIX_RES_H

/* Dialog 812, Automatic Movies and Chat: one check box per Movie key. */
#define IDC_AUTO_OFFLINE 8120
#define IDC_AUTO_NETPLAY 8121
#define IDC_AUTO_KAILLERA 8122
#define IDC_RECORD_CHAT 8123
#define IDC_PLAY_CHAT 8124
#define IDC_CHAT_WINDOW 8125
#define IDC_LIVE_CHAT 8126

/* Dialog 813, Matterbridge Settings. */
#define IDC_MB_ENABLED 8130
#define IDC_MB_URL 8131
#define IDC_MB_GATEWAY 8132
#define IDC_MB_TOKEN 8133
#define IDC_MB_NICKNAME 8134
#define IDC_MB_STATUS 8135
#define IDC_MB_RELAY_GUESTS 8136

/* Dialog 814, Advanced AVI Options. */
#define IDC_AVI_OPENDML 5022
#define IDC_AVI_LAG_MODE 5024

#endif
