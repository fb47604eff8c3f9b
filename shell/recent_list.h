// The recent lists: the last ten game files opened and the last ten folders
// they came from, most recent first. They live in "Quenatrix.ini" and in two
// numbered submenus of the File menu. The list rules are portable; the ini
// and menu sides are in shell/recent_list_win.cpp.
#pragma once
#include <string>

#include "lang/resource_ids.h"

constexpr int kRecentCount = 10;
constexpr int kRecentTextSize = 260;  // terminator included

// Menu identifiers of entry i (0..9).
constexpr int kRecentFileCommand = IDM_RECENT_FILE_FIRST;      // 33536..33545
constexpr int kRecentFolderCommand = IDM_RECENT_FOLDER_FIRST;  // 33552..33561

extern const char kRecentFileSection[];  // "Recent File List", keys "File%d"
extern const char kRecentPathSection[];  // "Recent Path List", keys "Path%d"

// One list: ten texts; an empty text ends it.
class RecentList {
 public:
  RecentList() { Clear(); }

  // Puts the text on top. A text already in the list moves to the top; a full
  // list drops its oldest entry. A text that does not fit an entry (259
  // characters) is not added: a cut path would name another file.
  void Add(const char* text);
  // Entry index, or "" outside 0..9. Never null.
  const char* Entry(int index) const;
  // The leading non-empty entries.
  int Count() const;
  void Clear();
  // A stored entry: taken only when it is not empty and fits. True when set.
  bool Restore(int index, const char* text);

 private:
  char entries_[kRecentCount][kRecentTextSize];
};

// The process-wide lists.
extern RecentList recentFiles;
extern RecentList recentFolders;

// The path on top of the file list and its folder (drive and folder with a
// trailing separator) on top of the folder list.
void AddRecentFile(const char* path);
// A copy of file entry index in a scratch buffer ("" outside 0..9).
char* GetRecentFile(int index);
// Folder entry index itself ("" outside 0..9).
const char* GetRecentFolder(int index);

// Read and write both ini sections of the current profile file
// (shell/recent_list_win.cpp).
void LoadRecentLists();
void SaveRecentLists();

// Shortens a path (at most 259 characters) in place for a menu caption of
// about 30 characters: "C:\Games\...\game.nes", or the file name alone
// when even that does not fit.
void ShortenPathForMenu(char* text);
std::string ShortenPathForMenu(const std::string& path);

// The caption of menu entry index: "&1 " .. "&9 ", "&0 " for the tenth, then
// the text with every "&" doubled so that it shows.
std::string RecentMenuCaption(int index, const char* text);
