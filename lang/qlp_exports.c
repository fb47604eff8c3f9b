/* The three functions the program calls to identify a language plug-in.
   Built with the plug-in's own QLP_VERSION, QLP_LCID and QLP_LANGUAGE.
   Plug-ins link without the C run-time, so nothing here may call it. */
#include <windows.h>

#ifndef QLP_VERSION
#define QLP_VERSION 149
#endif

BOOL WINAPI QlpEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}

#ifndef QLP_NO_EXPORTS
__declspec(dllexport) int WINAPI GetQlpVersion(void) { return QLP_VERSION; }

/* buffer: 256 bytes. */
__declspec(dllexport) void WINAPI GetQlpLanguage(char* buffer) {
  const char* name = QLP_LANGUAGE;
  int i = 0;
  while (i < 255 && name[i] != 0) {
    buffer[i] = name[i];
    i++;
  }
  buffer[i] = 0;
}
#endif

#if !defined(QLP_NO_EXPORTS) && !defined(QLP_NO_LOCALE_EXPORT)
__declspec(dllexport) LCID WINAPI GetQlpLocaleID(void) { return QLP_LCID; }
#endif
