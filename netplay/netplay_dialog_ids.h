/* Control identifiers of the netplay dialog 811 and its panes 8150, 8151
   and 8158 (shell/quenatrix.rc). The dialog and its panes form one id
   space. Read by the resource compiler as well as by C++: #define lines only. */
#ifndef QX_NETPLAY_DIALOG_IDS_H
#define QX_NETPLAY_DIALOG_IDS_H

/* Dialog 811 */
#define IDC_NP_CONNECT 1 /* "Connect", "Start game" while a host waits */
#define IDC_NP_HOST 8100
#define IDC_NP_JOIN 8102
#define IDC_NP_BACK_BUFFER 8103
#define IDC_NP_MAX_PLAYERS 8104
#define IDC_NP_PORT 8105
#define IDC_NP_HOST_ADDRESS 8106
#define IDC_NP_NICKNAME 8107
#define IDC_NP_TRANSFER_ROM 8108
#define IDC_NP_TRANSFER_STATE 8109
#define IDC_NP_FROM_STATE 8110
#define IDC_NP_STATUS 8115
#define IDC_NP_LEGACY 8116
#define IDC_NP_SPECTATORS 8117
#define IDC_NP_JOIN_SPECTATOR 8118
#define IDC_NP_LATE_JOIN 8119
#define IDC_NP_SAME_DELAY 8130
#define IDC_NP_DELAY 8131
#define IDC_NP_DELAY_LABEL 8132
#define IDC_NP_PING1 8141
#define IDC_NP_PING2 8142
#define IDC_NP_PING3 8143
#define IDC_NP_PING4 8144
#define IDC_NP_ENCRYPTION_BUTTON 8152
#define IDC_NP_WAITING_BUTTON 8153
#define IDC_NP_PROTOCOL 8155

/* Pane 8151, Waiting Games */
#define IDC_NP_LIST_MY_GAME 8111
#define IDC_NP_DIRECTORY 8112
#define IDC_NP_REFRESH 8113
#define IDC_NP_GAME_LIST 8114
#define IDC_NP_DIRECTORY_TLS 8154
#define IDC_NP_LIST_STATUS 8156
#define IDC_NP_JOIN_LISTED 8157

/* Pane or dialog 8150, Netplay Encryption */
#define IDC_NP_LEVEL 8145
#define IDC_NP_FINGERPRINT 8146
#define IDC_NP_FORCE 8148
#define IDC_NP_ADVANCED 8159
#define IDC_NP_CONNECTIONS 8160

/* Pane 8158, Advanced Encryption */
#define IDC_NP_CERTIFICATE 8147
#define IDC_NP_CIPHER1 8161
#define IDC_NP_CIPHER2 8162
#define IDC_NP_CIPHER3 8163
#define IDC_NP_GROUP1 8164
#define IDC_NP_GROUP2 8165
#define IDC_NP_GROUP3 8166
#define IDC_NP_GROUP4 8167
#define IDC_NP_GROUP5 8168
#define IDC_NP_GROUP6 8169
#define IDC_NP_CRYPTO_STATUS 8170
#define IDC_NP_CIPHER1_LABEL 8171
#define IDC_NP_CIPHER2_LABEL 8172
#define IDC_NP_HINT 8173
#define IDC_NP_GROUP1_LABEL 8174
#define IDC_NP_GROUP2_LABEL 8175
#define IDC_NP_GROUP3_LABEL 8176
#define IDC_NP_MANAGED_ROOTS 8177
#define IDC_NP_ROOT_UPDATES 8178
#define IDC_NP_UPDATE_NOW 8179
#define IDC_NP_UPDATE_STATUS 8180
#define IDC_NP_FALLBACK_ENTROPY 8181

#endif
