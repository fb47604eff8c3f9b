#include "base/file_dialog_win.h"

#include <cstdio>

#include "base/messages_win.h"

bool AskFileName(const FileDialogRequest& request, std::string* file) {
  char title[256] = {};
  if (request.titleString != 0) LoadResString(request.titleString, title, sizeof title);
  char buffer[MAX_PATH] = {};
  std::snprintf(buffer, sizeof buffer, "%s", request.proposedName.c_str());
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = request.owner;
  ofn.lpstrFilter = request.filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
  ofn.lpstrTitle = title[0] != '\0' ? title : nullptr;
  ofn.lpstrDefExt = request.defaultExtension;
  ofn.Flags = request.flags;
  if (request.save) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (!(request.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
  *file = buffer;
  return true;
}
