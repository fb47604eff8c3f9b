/*
 * Shows the launcher's lists in a list view and turns menu, mouse and key input into scans, sorts,
 * edits and opens. Each row keeps its item's index in lists_.items as its lParam, and
 * lists_.selected is such an index too, so sorting moves rows without touching the items.
 * OnInitDialog creates the controls and opens the saved list, or posts a rescan. A rescan fills
 * the rows at once, then a timer drives ProbeStep, which refreshes rows until the probe ends and
 * the list is sorted again. Pauses of the game are counted, so nested ones balance. Destroy copies
 * layout and selection back into config.launcher.
 */
#include "ui/launcher_dlg_win.h"

#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "lang/resource_ids.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "ui/dialog_util_win.h"

char LauncherOpenPath[MAX_PATH];

namespace {

constexpr int kRowsPrepared = 2000;
constexpr int kStateImageCount = 6;
// Skipped files named in one message at most; the rest are counted.
constexpr size_t kSkippedNamed = 20;

// Upper case under the user's locale, for sorting the text columns.
void LocaleUpperCase(std::string* text) {
  // CharUpperBuffA changes the characters in place and takes a length, so the string keeps its
  // size and needs no terminator.
  if (!text->empty()) CharUpperBuffA(&(*text)[0], static_cast<DWORD>(text->size()));
}

HIMAGELIST LoadStateImages() {
  // The bitmap is one strip cut into images 16 pixels wide; pixels of the colour RGB(255, 0, 255)
  // become transparent.
  return ImageList_LoadImageA(ProgramModule, MAKEINTRESOURCEA(IDB_LAUNCHER_KINDS), 16, 0,
                              RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
}

HIMAGELIST LoadSortImages() {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
  if (images == nullptr) return nullptr;
  // The order of the two icons fixes their image numbers: SortList uses 0 for ascending and 1 for
  // descending.
  for (int id : {IDI_SORT_ASCENDING, IDI_SORT_DESCENDING}) {
    HICON icon = static_cast<HICON>(
        LoadImageA(ProgramModule, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    // The image list keeps its own copy of the icon, so the loaded one is destroyed straight away.
    ImageList_AddIcon(images, icon);
    if (icon != nullptr) DestroyIcon(icon);
  }
  return images;
}

// Text that does not fit is cut to size - 1 characters, and the result is terminated as long as
// size is not 0.
void CopyText(char* to, size_t size, const std::string& text) {
  std::snprintf(to, size, "%s", text.c_str());
}

}  // namespace

// OnInitDialog later assigns a LauncherLists made for the program folder over the one built here.
CLauncherDlg::CLauncherDlg()
    : stateImages_(nullptr),
      headerImages_(nullptr),
      list_(nullptr),
      status_(nullptr),
      lists_(""),
      inStep_(false),
      timerId_(0),
      pausesTaken_(0),
      activePause_(false) {}

// Destroy returns at once without a window, so an earlier explicit call does no harm.
CLauncherDlg::~CLauncherDlg() { Destroy(); }

int CLauncherDlg::Create(HWND parent) {
  stateImages_ = nullptr;
  headerImages_ = nullptr;
  return CreatePluginDialog(this, IDD_LAUNCHER, nullptr);
}

// Everything that is read from the window, such as columns, place and selection, has to be
// collected before DestroyWindow; the pointers are cleared after it, which makes a second call do
// nothing.
void CLauncherDlg::Destroy() {
  if (hWnd == nullptr) return;
  ModelessList::Remove(this);
  ConfigLauncher& settings = config.launcher;
  if (list_ != nullptr) {
    HWND header = ListView_GetHeader(list_);
    const int columns = Header_GetItemCount(header);
    if (columns > 0) {
      std::vector<int> order(columns), widths(columns);
      // The order array lists column indexes from left to right, while the widths stay indexed by
      // column. With three columns and the last dragged to the front, order is 2, 0, 1 and
      // widths[2] belongs to the leftmost one.
      if (Header_GetOrderArray(header, columns, order.data())) {
        for (int c = 0; c < columns; c++) widths[c] = ListView_GetColumnWidth(list_, c);
        ReadBackLauncherColumns(&settings, order, widths);
      }
    }
  }
  StopProbeTimer();
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  RECT rect = {};
  // The rectangle of a minimised window is not the place the user gave it, so the restored
  // position is stored instead.
  if (IsIconic(hWnd) && GetWindowPlacement(hWnd, &placement)) {
    rect = placement.rcNormalPosition;
  } else {
    GetWindowRect(hWnd, &rect);
  }
  settings.WindowPos = {rect.left, rect.top, rect.right, rect.bottom};
  CopyText(settings.LastSelect, sizeof settings.LastSelect,
           lists_.items.empty() ? std::string() : lists_.ItemPath(lists_.selected));
  lists_.Close();
  // Close can leave a write failure behind; it is shown while hWnd still exists to own the message
  // box.
  ShowSaveFailure();
  if (activePause_) {
    // Cleared before the window goes, so that a deactivation sent during DestroyWindow finds no
    // pause left to give back.
    activePause_ = false;
    ResumeGame();
  }
  DestroyWindow(hWnd);
  hWnd = nullptr;
  list_ = nullptr;
  status_ = nullptr;
}

// Takes one pause and counts it, or does nothing when the setting is not 1 or no emulation thread
// exists. Callers pair it with ResumeGame without asking whether it took one.
void CLauncherDlg::PauseGame() {
  if (config.launcher.ActivePause != 1 || !emulationThread.Exists()) return;
  emulationThread.Pause();
  pausesTaken_++;
}

void CLauncherDlg::ResumeGame() {
  // Only what this window paused is resumed: a game paused by someone else
  // stays paused.
  if (pausesTaken_ == 0) return;
  // Only the count decides here, not the ActivePause setting, so a pause is still given back after
  // the setting was switched off.
  pausesTaken_--;
  emulationThread.Resume();
}

void CLauncherDlg::SetStatus(const char* text) {
  if (status_ != nullptr)
    SendMessageA(status_, SB_SETTEXTA, SBT_NOBORDERS, reinterpret_cast<LPARAM>(text));
}

void CLauncherDlg::StartProbeTimer() {
  // A running timer is left alone, since setting it again would restart its period.
  if (timerId_ == 0) timerId_ = SetTimer(hWnd, kLauncherTimerId, kLauncherTimerPeriod, nullptr);
}

// Ends the probe in lists_ even when no timer runs; the status text is cleared only if there was a
// timer.
void CLauncherDlg::StopProbeTimer() {
  if (timerId_ != 0) {
    KillTimer(hWnd, timerId_);
    timerId_ = 0;
    SetStatus("");
  }
  lists_.StopProbe();
}

BOOL CLauncherDlg::OnInitDialog() {
  status_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0,
                            0, 0, hWnd, reinterpret_cast<HMENU>(IDC_LCH_STATUS), ProgramModule,
                            nullptr);
  // list_ is still null here, and the methods that fill, sort or lay out the list return early on
  // that.
  if (status_ == nullptr) return TRUE;
  SetStatus("");
  list_ = GetDlgItem(hWnd, IDC_LCH_LIST);
  ListView_SetExtendedListViewStyle(
      list_, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
  // For a list view that stores its own rows this only reserves memory. It adds no rows and sets
  // no upper limit.
  ListView_SetItemCount(list_, kRowsPrepared);
  stateImages_ = LoadStateImages();
  headerImages_ = LoadSortImages();
  ListView_SetImageList(list_, stateImages_, LVSIL_STATE);
  Header_SetImageList(ListView_GetHeader(list_), headerImages_);

  ConfigLauncher& settings = config.launcher;
  // The settings are normalised before the window place, the columns and the list number are taken
  // from them.
  NormaliseLauncherSettings(&settings);
  const ConfigRect& pos = settings.WindowPos;
  // A stored rectangle without width or height keeps the place from the template. Edges are stored
  // but SetWindowPos wants a size: 100, 50, 740, 530 gives a window of 640 by 480 at 100, 50.
  if (pos.right - pos.left != 0 && pos.bottom - pos.top != 0) {
    SetWindowPos(hWnd, nullptr, pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Layout();
  BuildColumns();

  inStep_ = false;
  timerId_ = 0;
  lists_ = LauncherLists(GetProgramFolder());
  if (lists_.Open(settings.ListSelect)) {
    FillRows();
    SortList();
    // Runs after SortList, which selects the top row when nothing is selected; the stored path
    // then replaces that choice if the list contains it.
    SelectLastItem();
  } else {
    // Posted, so the scan starts from the message loop after WM_INITDIALOG has returned.
    PostMessageA(hWnd, WM_COMMAND, IDM_LCH_RESCAN, 0);
  }
  return TRUE;
}

// WM_SIZE can arrive before the controls exist, hence the check. The status bar first works out
// its own height, and the list gets the rest: a client area 400 high with a bar of 22 leaves 378.
void CLauncherDlg::Layout() {
  if (status_ == nullptr || list_ == nullptr) return;
  SendMessageA(status_, WM_SIZE, 0, 0);
  RECT client = {}, bar = {};
  GetClientRect(hWnd, &client);
  GetWindowRect(status_, &bar);
  const int barHeight = bar.bottom - bar.top;
  MoveWindow(status_, 0, client.bottom - barHeight, client.right, barHeight, TRUE);
  MoveWindow(list_, 0, 0, client.right, client.bottom - barHeight, TRUE);
}

void CLauncherDlg::BuildColumns() {
  if (list_ == nullptr) return;
  // Column 0 is deleted until the call fails, as the remaining columns move down by one each time.
  while (ListView_DeleteColumn(list_, 0)) {
  }
  const std::vector<int> kinds = ShownLauncherColumns(config.launcher);
  for (size_t i = 0; i < kinds.size(); i++) {
    // The position i becomes the column's index, while the kind selects its title and its stored
    // width. SetRowTexts walks the same kinds in the same order, which keeps cells under their
    // titles.
    AddListColumn(list_, static_cast<int>(i), IDS_LAUNCHER_COLUMN_FIRST + kinds[i],
                  config.launcher.ColumnWidth[kinds[i]]);
  }
}

void CLauncherDlg::SetRowTexts(int row, const LauncherItem& item) {
  const ConfigLauncher& settings = config.launcher;
  const std::vector<int> kinds = ShownLauncherColumns(settings);
  for (size_t i = 0; i < kinds.size(); i++)
    SetListText(list_, row, static_cast<int>(i), LauncherCellText(item, kinds[i]));
  // The state image is set only while the type column is shown. State images are numbered from 1,
  // and 0 means no image.
  if (LauncherColumnOfKind(settings, kColumnType) >= 0) {
    ListView_SetItemState(list_, row, INDEXTOSTATEIMAGEMASK(LauncherRowImage(item)),
                          LVIS_STATEIMAGEMASK);
  }
}

void CLauncherDlg::FillRows() {
  if (list_ == nullptr) return;
  // The rows are rebuilt from nothing in item order, so callers sort afterwards. Redrawing is off
  // during the inserts and one repaint follows.
  ListView_DeleteAllItems(list_);
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  char empty[1] = {};
  for (size_t i = 0; i < lists_.items.size(); i++) {
    LVITEMA row = {};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = static_cast<int>(i);
    row.pszText = empty;
    // This index is what CompareRows, RowOfItem and the selection handling get back. It stays
    // right only while lists_.items keeps its order, so a changed list needs FillRows again.
    row.lParam = static_cast<LPARAM>(i);
    const int at = static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0,
                                                 reinterpret_cast<LPARAM>(&row)));
    if (at >= 0) SetRowTexts(at, lists_.items[i]);
  }
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

// The list view passes the rows' lParams, which are item indexes and not row numbers. An index
// outside the items compares as equal instead of reading past the vector.
int CALLBACK CLauncherDlg::CompareRows(LPARAM a, LPARAM b, LPARAM self) {
  const CLauncherDlg* dialog = reinterpret_cast<const CLauncherDlg*>(self);
  const std::vector<LauncherItem>& items = dialog->lists_.items;
  if (a < 0 || b < 0 || static_cast<size_t>(a) >= items.size() ||
      static_cast<size_t>(b) >= items.size())
    return 0;
  return CompareLauncherItems(items[a], items[b], config.launcher.SortType,
                              config.launcher.SortDir, LocaleUpperCase);
}

// Finds the row that shows an item by searching for its lParam from the top; -1 when no row has
// it. Needed because a sort separates row numbers from item numbers.
int CLauncherDlg::RowOfItem(int item) const {
  if (list_ == nullptr || item < 0) return -1;
  LVFINDINFOA find = {};
  find.flags = LVFI_PARAM;
  find.lParam = item;
  return static_cast<int>(
      SendMessageA(list_, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

void CLauncherDlg::SelectRow(int row) {
  if (row < 0) return;
  ListView_EnsureVisible(list_, row, FALSE);
  // This raises LVN_ITEMCHANGED, through which OnNotify sets lists_.selected to the row's item.
  ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CLauncherDlg::SortList() {
  if (list_ == nullptr || ListView_GetItemCount(list_) == 0) return;
  const ConfigLauncher& settings = config.launcher;
  HWND header = ListView_GetHeader(list_);
  const int columns = Header_GetItemCount(header);
  const int sortColumn = LauncherColumnOfKind(settings, settings.SortType);
  for (int c = 0; c < columns; c++) {
    HDITEMA item = {};
    item.mask = HDI_FORMAT;
    // The format is written for every column, not just the sorted one, because that is what takes
    // the arrow off the previous sort column.
    item.fmt = HDF_STRING | HDF_LEFT;
    if (c == sortColumn) {
      item.mask |= HDI_IMAGE;
      item.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
      item.iImage = settings.SortDir == 0 ? 0 : 1;
    }
    SendMessageA(header, HDM_SETITEMA, c, reinterpret_cast<LPARAM>(&item));
  }
  ListView_SortItems(list_, CompareRows, reinterpret_cast<LPARAM>(this));
  int row;
  // With no selection yet, the item that the sort brought to the top becomes the selected one.
  if (lists_.selected < 0) {
    LVITEMA first = {};
    first.mask = LVIF_PARAM;
    first.iItem = 0;
    SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&first));
    lists_.selected = static_cast<int>(first.lParam);
    row = 0;
  } else {
    // The selected item keeps its index through the sort, but its row must be looked up afresh.
    row = RowOfItem(lists_.selected);
    if (row < 0) return;
  }
  SelectRow(row);
}

void CLauncherDlg::SelectLastItem() {
  if (lists_.items.empty()) return;
  const int item = lists_.FindPath(config.launcher.LastSelect);
  // A path that is not in this list leaves the selection as SortList set it.
  if (item < 0) return;
  lists_.selected = item;
  SelectRow(RowOfItem(item));
}

// One timer tick: lists_ probes some items and returns those whose rows need new texts. Their rows
// are looked up one by one, as the list may be sorted by now.
void CLauncherDlg::ProbeStep() {
  if (list_ == nullptr || ListView_GetItemCount(list_) == 0) return;
  // While this is set, WM_TIMER does not start another step.
  inStep_ = true;
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  for (size_t item : lists_.ProbeStep()) {
    const int row = RowOfItem(static_cast<int>(item));
    if (row >= 0) SetRowTexts(row, lists_.items[item]);
  }
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, FALSE);
  if (!lists_.probing()) {
    StopProbeTimer();
    // A scan lists the files unprobed, so they were sorted on what they
    // showed then: the chosen order holds once every row is known.
    SortList();
  } else {
    char format[256] = {};
    char text[300] = {};
    LoadResString(IDS_LAUNCHER_STATUS, format, sizeof format);
    // The format string comes from the resources and must take two ints: the items probed so far,
    // then the total.
    std::snprintf(text, sizeof text, format, static_cast<int>(lists_.probed()),
                  static_cast<int>(lists_.items.size()));
    SetStatus(text);
  }
  inStep_ = false;
}

void CLauncherDlg::OpenSelected() {
  if (lists_.items.empty()) return;
  const std::string path = lists_.ItemPath(lists_.selected);
  if (path.empty()) return;
  CopyText(LauncherOpenPath, sizeof LauncherOpenPath, path);
  // Posted, so this returns before the main window acts on it; a local buffer would be gone by
  // then.
  PostMessageA(MainWindowHandle, MainFrameMessage::OpenLauncherRom, 0, reinterpret_cast<LPARAM>(LauncherOpenPath));
}

void CLauncherDlg::ShowSkipped(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return;
  std::string text =
      "These files were left out of the list: a list line cannot hold a name with \";\".\n";
  // With 23 skipped files, 20 are named and the last line says "... and 3 more".
  for (size_t i = 0; i < skipped.size() && i < kSkippedNamed; i++) text += "\n" + skipped[i];
  if (skipped.size() > kSkippedNamed)
    text += "\n... and " + std::to_string(skipped.size() - kSkippedNamed) + " more";
  ShowMessageBox(hWnd, text.c_str(), "Quenatrix", MB_OK | MB_ICONWARNING);
}

// The probe stops first so that no tick works on the items while they are replaced. The message
// about skipped files comes last: its box handles messages itself, so the new timer goes on
// probing behind it.
void CLauncherDlg::Rescan() {
  StopProbeTimer();
  std::vector<std::string> skipped;
  lists_.Rescan(config.launcher, &skipped);
  FillRows();
  SortList();
  if (lists_.probing()) StartProbeTimer();
  ShowSkipped(skipped);
}

// A list file that could not be written kept its old contents: say so.
void CLauncherDlg::ShowSaveFailure() {
  const std::string failed = lists_.TakeSaveFailure();
  if (!failed.empty())
    ShowMessageBox(hWnd, FormatMessageNamingFile(kMsgWriteFailed, failed.c_str()), "ERROR",
                MB_OK | MB_ICONERROR);
}

void CLauncherDlg::SwitchList(int list) {
  if (list == lists_.current()) return;
  // The probe belongs to the list being left, so it ends before lists_ changes over.
  StopProbeTimer();
  if (!lists_.Switch(list)) return;
  ShowSaveFailure();
  // OnInitDialog opens this list the next time the window is made.
  config.launcher.ListSelect = list;
  FillRows();
  if (!lists_.items.empty()) {
    SortList();
    SelectLastItem();
  }
}

// Reads the header, lets the user edit it, asks for confirmation and rewrites the file. Once
// PauseGame has run, each way out calls ResumeGame, and a new return must do so too.
void CLauncherDlg::EditHeader() {
  if (lists_.selected < 0 || lists_.items.empty()) return;
  PauseGame();
  const std::string path = lists_.ItemPath(lists_.selected);
  uint8_t header[kInesHeaderSize];
  // Archives and files without an iNES header end the command without a message.
  if (path.empty() || IsLauncherArchiveName(path) || !ReadInesHeaderFile(path, header)) {
    ResumeGame();
    return;
  }
  CLchHeaderEditDlg dialog(ReadInesHeaderFields(header));
  // OK without an effective change leaves the file untouched and skips the question.
  if (dialog.DoModal(hWnd) != IDOK || !InesHeaderEditChanges(header, dialog.fields)) {
    ResumeGame();
    return;
  }
  char question[256] = {};
  LoadResString(IDS_LAUNCHER_REWRITE_HEADER, question, sizeof question);
  if (MessageBoxA(hWnd, question, "", MB_YESNO) != IDYES) {
    ResumeGame();
    return;
  }
  uint8_t edited[kInesHeaderSize];
  BuildInesHeader(header, dialog.fields, edited);
  int message = 0;
  switch (RewriteInesHeader(path, edited)) {
    case HeaderRewrite::kOk: break;
    case HeaderRewrite::kCannotOpen: message = kMsgCannotOpenFile; break;
    case HeaderRewrite::kNoMemory: message = kMsgOutOfMemory; break;
    case HeaderRewrite::kReadFailed: message = kMsgReadFailed; break;
    case HeaderRewrite::kWriteFailed: message = kMsgWriteFailed; break;
  }
  if (message != 0) {
    // The path goes in as text: a '%' in the plug-in's message is shown as it stands.
    const char* text = message == kMsgCannotOpenFile ? FormatMessageWithText(message, path.c_str())
                                                     : GetMessageText(message);
    ShowMessageBox(hWnd, text, "ERROR", MB_OK | MB_ICONERROR);
  } else {
    LauncherItem& item = lists_.items[lists_.selected];
    // The item is probed again so that its row shows the new header, and the list is marked as
    // changed because its stored details are now out of date.
    ProbeLauncherItem(&item);
    lists_.MarkChanged();
    const int row = RowOfItem(lists_.selected);
    if (row >= 0) SetRowTexts(row, item);
  }
  ResumeGame();
}

void CLauncherDlg::OnCommand(int id) {
  switch (id) {
    case IDOK:
      OpenSelected();
      return;
    case IDCANCEL:
      // Cancel only hides the window; its rows, probe and selection live on until Destroy.
      ShowWindow(hWnd, SW_HIDE);
      return;
    case IDM_LCH_FOLDERS: {
      // With the launcher active the count is 1 and becomes 2 here. When the dialog takes the
      // activation, OnActivate gives one back, and the remaining 1 keeps the game paused.
      PauseGame();
      CLchFolderConfigDlg dialog;
      dialog.DoModal(hWnd);
      ResumeGame();
      return;
    }
    case IDM_LCH_COLUMNS: {
      PauseGame();
      CLchDispEditDlg dialog;
      if (dialog.DoModal(hWnd) == IDOK) {
        // Cell texts belong to column positions, so new columns need all rows written again and
        // then sorted.
        BuildColumns();
        FillRows();
        SortList();
      }
      ResumeGame();
      return;
    }
    case IDM_LCH_EDIT_HEADER:
      EditHeader();
      return;
    case IDM_LCH_RESCAN:
      Rescan();
      return;
  }
  // The menu IDs of the lists are consecutive: IDM_LCH_LIST_FIRST + 3 switches to list 3.
  if (id >= IDM_LCH_LIST_FIRST && id < IDM_LCH_LIST_FIRST + kLauncherListCount)
    SwitchList(id - IDM_LCH_LIST_FIRST);
}

LRESULT CLauncherDlg::OnNotify(const NMHDR* header) {
  if (header->idFrom != IDC_LCH_LIST) return 0;
  switch (header->code) {
    case LVN_KEYDOWN: {
      const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
      // Posted, so the list view finishes handling the key before the command runs.
      if (key->wVKey == VK_ESCAPE) PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
      if (key->wVKey == VK_RETURN) PostMessageA(hWnd, WM_COMMAND, IDOK, 0);
      return 0;
    }
    case NM_RETURN:
      PostMessageA(hWnd, WM_COMMAND, IDOK, 0);
      return 0;
    case NM_DBLCLK:
      OpenSelected();
      return 0;
    case LVN_COLUMNCLICK: {
      const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
      ConfigLauncher& settings = config.launcher;
      // The column number indexes ColumnOrder below, so it is checked against the slots first.
      if (click->iSubItem < 0 || click->iSubItem >= kLauncherColumnSlots) return 0;
      const int kind = settings.ColumnOrder[click->iSubItem];
      // A second click on the same column turns the direction round; another column starts with
      // direction 0, ascending.
      if (kind == settings.SortType) {
        settings.SortDir = settings.SortDir == 0 ? 1 : 0;
      } else {
        settings.SortDir = 0;
        settings.SortType = kind;
      }
      SortList();
      return 0;
    }
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      // Only a row that has just become selected counts. Deselection and focus changes arrive as
      // the same notification and must not alter lists_.selected.
      if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
          !(change->uOldState & LVIS_SELECTED) && change->iItem >= 0) {
        LVITEMA row = {};
        row.mask = LVIF_PARAM;
        row.iItem = change->iItem;
        if (SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row)))
          lists_.selected = static_cast<int>(row.lParam);
      }
      return 0;
    }
  }
  return 0;
}

void CLauncherDlg::OnActivate(bool active) {
  // The main window's hotkeys are off while the launcher is active and on again when it is not.
  PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys, active ? 0 : 1, 0);
  if (active) {
    if (!activePause_) {
      // PauseGame may take nothing, so the count is compared to learn whether deactivation has a
      // pause to return. The flag also keeps repeated activations from taking a second one.
      const int before = pausesTaken_;
      PauseGame();
      activePause_ = pausesTaken_ != before;
    }
  } else if (activePause_) {
    activePause_ = false;
    ResumeGame();
  }
}

LRESULT CLauncherDlg::Query(WPARAM item, LPARAM lParam) {
  // The low word of wParam picks the question; the high word carries a column kind for the cell
  // query.
  switch (static_cast<int>(LOWORD(item))) {
    case kLauncherQueryItems:
      return static_cast<LRESULT>(lists_.items.size());
    case kLauncherQueryCurrentList:
      return lists_.current();
    case kLauncherQueryProbing:
      return lists_.probing() ? 1 : 0;
    case kLauncherQuerySaved:
      return lists_.saved() ? 1 : 0;
    case kLauncherQuerySelected:
      return lists_.selected;
    case kLauncherQueryCell: {
      const int column = LauncherColumnOfKind(config.launcher, HIWORD(item));
      if (column < 0) return 0;
      const std::string text = ListText(list_, static_cast<int>(lParam), column);
      // An atom can be read from another process, where a pointer into this one would be useless.
      return text.empty() ? 0 : GlobalAddAtomA(text.c_str());
    }
    case kLauncherQueryRowItem: {
      LVITEMA row = {};
      row.mask = LVIF_PARAM;
      row.iItem = static_cast<int>(lParam);
      if (!SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row))) return -1;
      return row.lParam;
    }
    case kLauncherQueryHeaderPoint:
    case kLauncherQueryRowPoint: {
      RECT rect = {};
      HWND from = list_;
      if (LOWORD(item) == kLauncherQueryHeaderPoint) {
        from = ListView_GetHeader(list_);
        if (!Header_GetItemRect(from, static_cast<int>(lParam), &rect)) return -1;
      } else if (!ListView_GetItemRect(list_, static_cast<int>(lParam), &rect, LVIR_LABEL)) {
        return -1;
      }
      POINT middle = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
      // Both rectangles are relative to the window they were asked from, the header or the list,
      // so that same window has to do the conversion.
      ClientToScreen(from, &middle);
      return MAKELONG(middle.x, middle.y);
    }
  }
  return -1;
}

INT_PTR CLauncherDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      // A dialog procedure's return value only says whether the message was handled; the actual
      // result goes through DWLP_MSGRESULT.
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, OnNotify(reinterpret_cast<const NMHDR*>(lParam)));
      return TRUE;
    case WM_TIMER:
      // KillTimer leaves ticks that are already queued, so a late one is dropped here when no
      // probe runs.
      if (wParam == kLauncherTimerId && lists_.probing() && !inStep_) ProbeStep();
      return TRUE;
    case WM_INITMENUPOPUP:
      // A high word other than 0 means the system menu, which has no list entries.
      if (HIWORD(lParam) == 0) {
        HMENU popup = reinterpret_cast<HMENU>(wParam);
        const int count = GetMenuItemCount(popup);
        for (int i = 0; i < count; i++) {
          // A submenu yields -1, the largest UINT, and so falls outside the range of list IDs.
          const UINT id = GetMenuItemID(popup, i);
          if (id >= IDM_LCH_LIST_FIRST && id < IDM_LCH_LIST_FIRST + kLauncherListCount) {
            const bool current = static_cast<int>(id) == IDM_LCH_LIST_FIRST + lists_.current();
            CheckMenuItem(popup, i, MF_BYPOSITION | (current ? MF_CHECKED : MF_UNCHECKED));
          }
        }
      }
      return TRUE;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      // FALSE leaves the default handling of activation, such as restoring the focus, to the
      // dialog manager.
      return FALSE;
    case WM_SIZE:
      Layout();
      return TRUE;
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      return TRUE;
    case WM_DESTROY:
      if (stateImages_ != nullptr) ImageList_Destroy(stateImages_);
      if (headerImages_ != nullptr) ImageList_Destroy(headerImages_);
      stateImages_ = nullptr;
      headerImages_ = nullptr;
      return TRUE;
    case kLauncherQueryMessage:
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, Query(wParam, lParam));
      return TRUE;
  }
  return FALSE;
}
