/*
 * Runs the cheat search window: messages enter through DialogProc, commands drive the CheatSearch
 * in search_, and Refresh rebuilds the result list from its rows. The regions and typed numbers
 * live in the dialog's controls and are read afresh when needed, while the radix and value size
 * are kept in search_. Memory is reached through a short-lived BusMemory made under a pause of the
 * emulation thread. The machine pointer may become null between commands, so it is tested before
 * each use; the list, undo and radix work without one.
 */
#include "ui/search_dlg_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/messages_win.h"
#include "core/nes.h"
#include "lang/resource_ids.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "ui/cheat_dlg_win.h"
#include "ui/cheat_file.h"
#include "ui/dialog_util_win.h"

namespace {

// Only a hint: a list view that stores its own items reserves room for this many, and a longer
// result still fits.
constexpr int kPreparedRows = 16384;

// The machine's bus, read and written while its game is paused.
class BusMemory : public SearchMemory {
  public:
    explicit BusMemory(NES& nes) : nes_(nes) {}
    uint8_t Read(uint16_t address) override { return nes_.ReadBus(address); }
    void Write(uint16_t address, uint8_t value) override { nes_.WriteBus(address, value); }

  private:
    // Held by reference, so a BusMemory must not outlive the machine; the dialog makes one on the
    // stack for a single command.
    NES& nes_;
};

// Every command that touches the machine takes a pause of its own: the
// window's activation pauses the game too, but a command can arrive while
// another window is active.
class GamePause {
  public:
    // Bound to scope so that every return path resumes. A copy would resume twice for one pause,
    // hence the deleted copy operations.
    GamePause() { emulationThread.Pause(); }
    ~GamePause() { emulationThread.Resume(); }
    GamePause(const GamePause&) = delete;
    GamePause& operator=(const GamePause&) = delete;
};

}  // namespace

// Binds to the caller's pointer variable instead of copying the pointer, so a change of machine is
// seen here; that variable must outlive this object.
CSearchDlg::CSearchDlg(NES* const& machine) : machine_(machine) {}

CSearchDlg::~CSearchDlg() { Destroy(); }

int CSearchDlg::Create(HWND parent) {
    // Cleared before the dialog is made, because WM_INITDIALOG arrives during creation and
    // OnInitDialog loads the menu then; clearing afterwards would lose the handles.
    menu_ = nullptr;
    popup_ = nullptr;
    editOpen_ = false;
    return CreatePluginDialog(this, IDD_CHEAT_SEARCH, parent);
}

// The order matters: the place can only be stored while the window exists, and DestroyWindow sends
// WM_DESTROY before it returns, which gives back a pause still held. A second call finds hWnd null
// and does nothing.
void CSearchDlg::Destroy() {
    if (hWnd == nullptr) return;
    StoreWindowRect(hWnd, &config.general.SearchDialogPos);
    // popup_ is a submenu of menu_ and is freed with it, so it must not be destroyed separately.
    if (menu_ != nullptr) DestroyMenu(menu_);
    menu_ = popup_ = nullptr;
    ModelessList::Remove(this);
    HWND window = hWnd;
    DestroyWindow(window);
    hWnd = nullptr;
}

HWND CSearchDlg::List() const { return GetDlgItem(hWnd, IDC_SEARCH_RESULTS); }

// Read from the boxes on each call. Ticking a box does not redraw the list by itself; it counts
// from the next Refresh or search.
SearchRegions CSearchDlg::Regions() const {
    SearchRegions regions;
    regions.ram = IsDlgButtonChecked(hWnd, IDC_SEARCH_RAM) == BST_CHECKED;
    regions.cartRam = IsDlgButtonChecked(hWnd, IDC_SEARCH_CART_RAM) == BST_CHECKED;
    return regions;
}

void CSearchDlg::OnInitDialog() {
    // A newly made window starts a new search. Radix 10 and size 1 must agree with the radio
    // buttons checked below.
    search_ = CheatSearch();
    search_.radix = 10;
    search_.size = 1;
    MoveToStoredRect(hWnd, config.general.SearchDialogPos);
    CheckRadioButton(hWnd, IDC_SEARCH_DECIMAL, IDC_SEARCH_HEX, IDC_SEARCH_DECIMAL);
    CheckRadioButton(hWnd, IDC_SEARCH_SIZE_FIRST, IDC_SEARCH_SIZE_FIRST + 3, IDC_SEARCH_SIZE_FIRST);
    CheckDlgButton(hWnd, IDC_SEARCH_RAM, BST_CHECKED);
    CheckDlgButton(hWnd, IDC_SEARCH_CART_RAM, BST_UNCHECKED);

    HWND list = List();
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    SendMessageA(list, LVM_SETITEMCOUNT, kPreparedRows, 0);
    RECT client;
    GetClientRect(list, &client);
    // The scroll bar's width is taken off first so the columns still fit once it appears. A client
    // width of 337 with a 17 pixel bar leaves 320, split into 80, 120 and 120.
    const int width = client.right - GetSystemMetrics(SM_CXVSCROLL);
    AddListColumn(list, 0, IDS_SEARCH_COLUMN_ADDRESS, width * 2 / 8);
    AddListColumn(list, 1, IDS_SEARCH_COLUMN_PREVIOUS, width * 3 / 8);
    AddListColumn(list, 2, IDS_SEARCH_COLUMN_CURRENT, width * 3 / 8);

    SetDlgItemTextA(hWnd, IDC_SEARCH_VALUE, "0");
    SetDlgItemTextA(hWnd, IDC_SEARCH_POKE_ADDRESS, "0000");
    SetDlgItemTextA(hWnd, IDC_SEARCH_POKE_VALUE, "0");
    // OnCommand enables Undo after a search command and disables it after an undo, so one step
    // back is offered at a time.
    EnableWindow(GetDlgItem(hWnd, IDC_SEARCH_UNDO), FALSE);

    if (machine_ != nullptr) {
        GamePause pause;
        BusMemory memory(*machine_);
        // The box must be ticked before the Refresh below, which reads it through Regions to
        // choose the rows.
        if (search_.TakeFirstSnapshot(memory)) CheckDlgButton(hWnd, IDC_SEARCH_CART_RAM, BST_CHECKED);
    }
    menu_ = LoadMenuA(PluginModule, MAKEINTRESOURCEA(IDR_SEARCH_POPUP));
    // TrackPopupMenu needs the submenu, not the loaded top-level menu. If loading fails popup_
    // stays null and OnContextMenu does nothing.
    popup_ = menu_ != nullptr ? GetSubMenu(menu_, 0) : nullptr;
    Refresh();
}

void CSearchDlg::Refresh() {
    HWND list = List();
    // Redrawing is off while the rows go in, so the list does not repaint for each one; the
    // InvalidateRect at the end then paints it once.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    const std::vector<SearchRow> rows = search_.Rows(Regions());
    int row = 0;
    for (const SearchRow& r : rows) {
        char address[8];
        // OnContextMenu and OnNotify read this text back as the row's address, so it stays
        // hexadecimal whatever radix is chosen: 49152 is shown as C000.
        std::snprintf(address, sizeof address, "%04X", r.address);
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row;
        item.pszText = address;
        item.lParam = r.address;
        // The other columns go to the index the list reports, which in a sorting list can differ
        // from the one asked for.
        const int at = int(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        SetListText(list, at, 1, search_.FormatValue(r.previous));
        SetListText(list, at, 2, search_.FormatValue(r.current));
        row++;
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void CSearchDlg::AddAsCheat() {
    if (machine_ == nullptr) return;
    // Opening the edit dialog deactivates this window and so returns the pause OnActivate took;
    // this one keeps the game stopped until the edit is done.
    emulationThread.Pause();
    CCheatCodeEditDlg edit;
    edit.code.flags = kCheatEnabled;
    edit.code.type = kCheatAlways;
    // The code holds the size less one: a search of size 2 is stored as 1.
    edit.code.size = uint8_t(search_.size - 1);
    edit.code.address = chosenAddress_;
    edit.code.data = 0;
    edit.radix = search_.radix;
    // Set before DoModal, because OnActivate tests it when the opening dialog deactivates this
    // window.
    editOpen_ = true;
    // The machine may go while the dialog is up (a game closed elsewhere
    // destroys this window first), so it is asked for again afterwards.
    if (edit.DoModal(hWnd) == IDOK && machine_ != nullptr) machine_->AppendCheat(edit.code);
    editOpen_ = false;
    emulationThread.Resume();
}

void CSearchDlg::OnCommand(int id, int notification) {
    // Edit boxes send WM_COMMAND too, with other notification codes; this test keeps their changes
    // from acting as button presses.
    const bool clicked = notification == BN_CLICKED;
    if (id == IDC_SEARCH_DECIMAL || id == IDC_SEARCH_HEX) {
        if (!clicked) return;
        // Text already typed is left alone but read in the new radix: "10" means 16 after a switch
        // to hexadecimal.
        search_.radix = id == IDC_SEARCH_DECIMAL ? 10 : 16;
        Refresh();
        return;
    }
    if (id >= IDC_SEARCH_SIZE_FIRST && id <= IDC_SEARCH_SIZE_FIRST + 3) {
        if (!clicked) return;
        // The four size buttons have consecutive ids, so the third one gives size 3.
        search_.size = id - IDC_SEARCH_SIZE_FIRST + 1;
        Refresh();
        return;
    }
    if (id == IDCANCEL) {
        // The Escape key, like the close box, only hides the window.
        ShowWindow(hWnd, SW_HIDE);
        return;
    }
    if (id == IDM_SEARCH_ADD_CHEAT) {
        AddAsCheat();
        return;
    }
    const bool search = id == IDC_SEARCH_START || id == IDC_SEARCH_UPDATE ||
                        (id >= IDC_SEARCH_COMPARE_FIRST && id < IDC_SEARCH_COMPARE_FIRST + kSearchCompares) ||
                        id == IDC_SEARCH_FIND_VALUE;
    if (id == IDC_SEARCH_UNDO && clicked) {
        // Needs neither machine nor pause, since it works on the stored search alone.
        search_.Undo();
        Refresh();
        EnableWindow(GetDlgItem(hWnd, IDC_SEARCH_UNDO), FALSE);
        return;
    }
    if (!clicked || machine_ == nullptr || (!search && id != IDC_SEARCH_POKE)) return;

    // Declared before the memory view, so the game stays paused until that view is gone and the
    // list is refreshed.
    GamePause pause;
    BusMemory memory(*machine_);
    const SearchRegions regions = Regions();
    if (id == IDC_SEARCH_POKE) {
        // The address is read as hexadecimal and the value in the chosen radix. The cast keeps the
        // low 16 bits, so 0x1C000 becomes 0xC000. A poke changes neither the list nor the Undo
        // button.
        const uint16_t address = uint16_t(ReadUnsigned32(DialogItemText(hWnd, IDC_SEARCH_POKE_ADDRESS), 16));
        search_.Poke(memory, address,
                     ReadUnsigned32(DialogItemText(hWnd, IDC_SEARCH_POKE_VALUE), search_.radix));
        return;
    }
    if (id == IDC_SEARCH_START)
        search_.Start(memory, regions);
    else if (id == IDC_SEARCH_UPDATE)
        search_.Update(memory, regions);
    else if (id == IDC_SEARCH_FIND_VALUE)
        search_.FindValue(memory, regions,
                          ReadUnsigned32(DialogItemText(hWnd, IDC_SEARCH_VALUE), search_.radix));
    else
        search_.Compare(memory, regions, id - IDC_SEARCH_COMPARE_FIRST);
    Refresh();
    EnableWindow(GetDlgItem(hWnd, IDC_SEARCH_UNDO), TRUE);
}

// pausedWhileActive_ keeps Pause and Resume paired even if several activation messages arrive in a
// row.
void CSearchDlg::OnActivate(bool active) {
    if (active) {
        PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys, 0, 0);
        if (!pausedWhileActive_) {
            emulationThread.Pause();
            pausedWhileActive_ = true;
        }
        return;
    }
    // While the edit dialog opened from here is up, the keys stay off.
    if (!editOpen_) PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys, 1, 0);
    if (pausedWhileActive_) {
        pausedWhileActive_ = false;
        emulationThread.Resume();
    }
}

void CSearchDlg::OnContextMenu(int x, int y) {
    if (popup_ == nullptr) return;
    HWND list = List();
    LVHITTESTINFO hit = {};
    hit.pt = {x, y};
    // WM_CONTEXTMENU gives screen coordinates; the hit test needs the list's own, while
    // TrackPopupMenu takes the screen ones again.
    ScreenToClient(list, &hit.pt);
    const int row = int(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row < 0 || !(hit.flags & LVHT_ONITEM)) return;
    // The menu choice comes back later as a plain command with no row attached, so the address is
    // kept here for AddAsCheat.
    chosenAddress_ = uint16_t(ReadUnsigned32(ListText(list, row, 0), 16));
    TrackPopupMenu(popup_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, hWnd, nullptr);
}

void CSearchDlg::OnNotify(const NMHDR* header) {
    if (header->idFrom != IDC_SEARCH_RESULTS || header->code != NM_DBLCLK) return;
    const int row = reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem;
    // A double click below the last row reports item -1.
    if (row < 0) return;
    SetDlgItemTextA(hWnd, IDC_SEARCH_POKE_ADDRESS, ListText(List(), row, 0).c_str());
}

INT_PTR CSearchDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            OnNotify(reinterpret_cast<const NMHDR*>(lParam));
            return TRUE;
        case WM_CONTEXTMENU:
            OnContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return TRUE;
        case WM_ACTIVATE:
            OnActivate(LOWORD(wParam) != WA_INACTIVE);
            // FALSE leaves the dialog's default activation work, such as restoring the keyboard
            // focus, to the system.
            return FALSE;
        case WM_CLOSE:
            ShowWindow(hwnd, SW_HIDE);
            return TRUE;
        case WM_DESTROY:
            // Destroyed while active: the pause it took goes with it.
            if (pausedWhileActive_) OnActivate(false);
            return TRUE;
    }
    return FALSE;
}
