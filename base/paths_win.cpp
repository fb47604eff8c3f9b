#include "base/paths_win.h"

#include <shlobj.h>
#include <string.h>

#include "base/paths.h"

bool PathIsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

namespace {

int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) {
    SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, data);
  }
  return 1;
}

}  // namespace

int BrowseForFolder(HWND owner, const char* title, char* path) {
  // A folder other than a drive root is handed to the dialog without its
  // trailing separator, and stays so in the caller's buffer.
  const char* start = nullptr;
  if (path && path[0]) {
    size_t n = strlen(path);
    if (n > 3 && path[n - 1] == '\\') path[n - 1] = '\0';
    start = path;
  }

  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.pidlRoot = nullptr;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(start);
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  if (!list) return 0;

  // SHGetPathFromIDListA writes up to MAX_PATH characters; the caller's
  // buffer is at least that, but the separator must still fit.
  char chosen[MAX_PATH] = "";
  BOOL ok = SHGetPathFromIDListA(list, chosen);
  IMalloc* shellMalloc = nullptr;
  if (SUCCEEDED(SHGetMalloc(&shellMalloc)) && shellMalloc) {
    shellMalloc->Free(list);
    shellMalloc->Release();
  }
  if (!ok || !path) return 0;
  size_t n = strlen(chosen);
  if (n > 3) {
    if (n + 1 >= MAX_PATH) return 0;  // no room for the separator
    chosen[n++] = '\\';
    chosen[n] = '\0';
  }
  memcpy(path, chosen, n + 1);
  return 1;
}
