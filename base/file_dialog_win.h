// The system's Open and Save dialogs as every command and tool asks them.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <string>

struct FileDialogRequest {
  HWND owner = nullptr;
  // The title's string number (the program's own strings first, then the
  // plug-in's); no title when neither has it.
  UINT titleString = 0;
  // Name and pattern pairs, each text ending with a NUL, the list with a
  // second NUL; the first pair is selected.
  const char* filter = nullptr;
  std::string folder;        // where the dialog starts; empty: the system's choice
  std::string proposedName;  // the file name it offers
  bool save = false;         // a Save dialog, asking before it overwrites
  DWORD flags = OFN_EXPLORER | OFN_PATHMUSTEXIST;
  const char* defaultExtension = nullptr;  // without the dot
};

// True with the chosen path (at most MAX_PATH - 1 characters); false when
// the user cancelled, or chose a longer path (refused with a message).
bool AskFileName(const FileDialogRequest& request, std::string* file);
