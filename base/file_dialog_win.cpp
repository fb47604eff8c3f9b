#include "base/file_dialog_win.h"

#include <cstdio>
#include <vector>

#include "base/messages.h"
#include "base/messages_win.h"
#include "base/paths.h"

namespace {

// Room for any path a user can type into the dialog's name box (the longest
// path Windows knows): a smaller buffer makes the dialog fail or overrun.
constexpr DWORD kFileNameRoom = 32768;
// The dialog's file name box: a combo box in the explorer-style dialog, an
// edit in older ones.
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;
const char kOldProcProperty[] = "QxFileDialogProc";

std::string TypedName(HWND dialog) {
  HWND box = GetDlgItem(dialog, kFileNameCombo);
  if (box == nullptr) box = GetDlgItem(dialog, kFileNameEdit);
  if (box == nullptr) return std::string();
  std::vector<char> text(kFileNameRoom, '\0');
  GetWindowTextA(box, text.data(), static_cast<int>(text.size()));
  std::string name = text.data();
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

std::string CurrentFolder(HWND dialog) {
  std::vector<char> folder(kFileNameRoom, '\0');
  SendMessageA(dialog, CDM_GETFOLDERPATH, folder.size(), reinterpret_cast<LPARAM>(folder.data()));
  std::string text = folder.data();
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

// The dialog itself, ahead of its own OK: a name that makes a path longer
// than the program takes is refused here, before the dialog works with it
// (some implementations overrun their own buffers on such a path).
LRESULT CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(dialog, kOldProcProperty));
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    const std::string name = TypedName(dialog);
    if (!name.empty()) {
      const std::string path = MakeFullPath(CurrentFolder(dialog), name);
      if (path.size() > static_cast<size_t>(kMaxPathChars)) {
        ShowMessageBox(dialog, PathTooLongText(path).c_str(), "ERROR", MB_OK | MB_ICONERROR);
        return 0;
      }
    }
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(dialog, kOldProcProperty);
  }
  return old != nullptr ? CallWindowProcA(old, dialog, message, wParam, lParam)
                        : DefWindowProcA(dialog, message, wParam, lParam);
}

// The explorer-style hook: a child of the dialog, used only to reach it.
UINT_PTR CALLBACK FileDialogHook(HWND child, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    HWND dialog = GetParent(child);
    if (dialog != nullptr && GetPropA(dialog, kOldProcProperty) == nullptr) {
      const LONG_PTR old = GetWindowLongPtrA(dialog, GWLP_WNDPROC);
      SetPropA(dialog, kOldProcProperty, reinterpret_cast<HANDLE>(old));
      SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FileDialogProc));
    }
  }
  return 0;
}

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
  if (ofn.Flags & OFN_EXPLORER) {
    // A hook turns the sizing grip off unless it is asked for.
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLESIZING;
    ofn.lpfnHook = FileDialogHook;
  }
  if (!(request.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
  buffer.back() = '\0';
  const std::string chosen = buffer.data();
  // The program keeps paths in buffers of MAX_PATH bytes: a longer one that
  // got past the dialog is refused too, never cut later.
  if (chosen.size() > static_cast<size_t>(kMaxPathChars)) {
    ShowMessageBox(request.owner, PathTooLongText(chosen).c_str(), "ERROR", MB_OK | MB_ICONERROR);
    return false;
  }
  *file = chosen;
  return true;
}
