#include "base/file_dialog_win.h"

#include <cstdio>
#include <vector>

#include "base/messages.h"
#include "base/messages_win.h"

namespace {

// Room for any path a user can type into the dialog's name box (the longest
// path Windows knows): a smaller buffer makes the dialog fail or overrun.
constexpr DWORD kFileNameRoom = 32768;

}  // namespace

bool AskFileName(const FileDialogRequest& request, std::string* file) {
  char title[256] = {};
  if (request.titleString != 0) LoadResString(request.titleString, title, sizeof title);
  std::vector<char> buffer(kFileNameRoom, '\0');
  std::snprintf(buffer.data(), buffer.size(), "%s", request.proposedName.c_str());
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = request.owner;
  ofn.lpstrFilter = request.filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = kFileNameRoom;
  ofn.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
  ofn.lpstrTitle = title[0] != '\0' ? title : nullptr;
  ofn.lpstrDefExt = request.defaultExtension;
  ofn.Flags = request.flags;
  if (request.save) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (!(request.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
  buffer.back() = '\0';
  const std::string chosen = buffer.data();
  // The program keeps paths in buffers of MAX_PATH bytes: a longer one is
  // refused here, where the user can still choose again, never cut later.
  if (chosen.size() > kLongestPath) {
    ShowMessageBox(request.owner, PathTooLongText(chosen).c_str(), "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  *file = chosen;
  return true;
}
