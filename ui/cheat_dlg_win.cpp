/*
 * Shows the machine's cheat codes in a list and lets the user load, save, type, edit, switch and
 * delete them. The machine's own list is the working data: each action changes it at once, and
 * Refresh then rebuilds the rows from it. A row number serves as the machine's cheat index, so
 * both lists must keep the same order. The dialog copies all codes into working_ when it opens,
 * and Cancel puts that copy back. Two small dialogs collect their input in public fields, which
 * the list dialog reads only after IDOK.
 */
#include "ui/cheat_dlg_win.h"

#include <cstdio>
#include <string>

#include "base/archive.h"
#include "base/file_dialog_win.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "base/paths.h"
#include "core/nes.h"
#include "core/rom.h"
#include "lang/resource_ids.h"
#include "shell/main_frame_win.h"
#include "shell/menu_commands.h"
#include "ui/cheat_file.h"
#include "ui/dialog_util_win.h"

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
// In milliseconds, so a code added by the search window can take up to a second to appear.
constexpr UINT kRefreshPeriod = 1000;
constexpr int kStateImageSize = 16;
const char kMessageCaption[] = "Quenatrix";
const char kTypedCodeRefused[] =
    "The code could not be read. Type it as #F AAAA-TL-DD..., for example #1 0123-01-FF.";

}  // namespace

// ---------------------------------------------------------------------------
// Editing one code.

int CCheatCodeEditDlg::DoModal(HWND parent) {
    return RunPluginDialog(this, IDD_CHEAT_EDIT, parent);
}

INT_PTR CCheatCodeEditDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            char text[16];
            std::snprintf(text, sizeof text, "%04X", code.address);
            // The address is only displayed: the OK branch does not read this field back.
            SetDlgItemTextA(hwnd, IDC_EDIT_ADDRESS, text);
            SetDlgItemTextA(hwnd, IDC_EDIT_DATA, CheatEditDataText(code, radix).c_str());
            SendDlgItemMessageA(hwnd, IDC_EDIT_COMMENT, EM_LIMITTEXT, kMaxCheatComment, 0);
            SetDlgItemTextA(hwnd, IDC_EDIT_COMMENT, code.comment.c_str());
            CheckRadioButton(hwnd, IDC_EDIT_DECIMAL, IDC_EDIT_HEX,
                             radix == 10 ? IDC_EDIT_DECIMAL : IDC_EDIT_HEX);
            // The buttons stand for lengths 1 to 4 while code.size holds one less. A size of 1
            // checks the second button, which OK reads back as length 2.
            CheckRadioButton(hwnd, IDC_EDIT_LENGTH_FIRST, IDC_EDIT_LENGTH_FIRST + 3,
                             IDC_EDIT_LENGTH_FIRST + (code.size & 3));
            // A type above 3 has no button, so none is checked, and OK then passes -1 unless the
            // user picks one.
            if (code.type <= 3)
                CheckRadioButton(hwnd, IDC_EDIT_TYPE_FIRST, IDC_EDIT_TYPE_FIRST + 3,
                                 IDC_EDIT_TYPE_FIRST + code.type);
            // Typed digits must not reach the shortcut keys.
            PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys, 0, 0);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    // Changing the radix button does not rewrite the data text while the dialog is
                    // open. Whatever stands there is read in the radix checked at OK, so "10"
                    // means ten or sixteen accordingly.
                    radix = IsDlgButtonChecked(hwnd, IDC_EDIT_DECIMAL) == BST_CHECKED ? 10 : 16;
                    int length = 0;
                    for (int i = 0; i < 4; i++)
                        if (IsDlgButtonChecked(hwnd, IDC_EDIT_LENGTH_FIRST + i) == BST_CHECKED)
                            length = i + 1;
                    int type = -1;
                    for (int i = 0; i < 4; i++)
                        if (IsDlgButtonChecked(hwnd, IDC_EDIT_TYPE_FIRST + i) == BST_CHECKED) type = i;
                    ApplyCheatEdit(&code, DialogItemText(hwnd, IDC_EDIT_DATA), radix, length, type,
                                   DialogItemText(hwnd, IDC_EDIT_COMMENT, kMaxCheatComment));
                    EndDialog(hwnd, IDOK);
                    return TRUE;
                }
                case IDCANCEL:
                    EndDialog(hwnd, IDCANCEL);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Typing a code in.

int CCheatCodeInputDlg::DoModal(HWND parent) {
    return RunPluginDialog(this, IDD_CHEAT_INPUT, parent);
}

INT_PTR CCheatCodeInputDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessageA(hwnd, IDC_INPUT_COMMENT, EM_LIMITTEXT, kMaxCheatComment, 0);
            SetDlgItemTextA(hwnd, IDC_INPUT_CODE, codeText.c_str());
            SetDlgItemTextA(hwnd, IDC_INPUT_COMMENT, comment.c_str());
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                // The fields change only here; after a cancel they still hold what the caller put
                // in.
                case IDOK:
                    codeText = DialogItemText(hwnd, IDC_INPUT_CODE);
                    comment = DialogItemText(hwnd, IDC_INPUT_COMMENT, kMaxCheatComment);
                    EndDialog(hwnd, IDOK);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(hwnd, IDCANCEL);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// The cheat list.

CCheatCodeDlg::CCheatCodeDlg(NES* machine) : nes_(machine) {}

CCheatCodeDlg::~CCheatCodeDlg() {
    // OnDestroy normally frees the images and nulls the pointer, which leaves nothing to do here.
    if (images_ != nullptr) ImageList_Destroy(images_);
}

int CCheatCodeDlg::DoModal(HWND parent) {
    images_ = nullptr;
    // Every handler uses nes_ without a check, so the dialog must not open without a machine.
    if (nes_ == nullptr) return IDCANCEL;
    return RunPluginDialog(this, IDD_CHEAT_LIST, parent);
}

HWND CCheatCodeDlg::List() const { return GetDlgItem(hWnd, IDC_CHEAT_CODES); }

// Gives -1 when no row is selected; with several selected, the topmost counts.
int CCheatCodeDlg::FirstSelected() const {
    return int(SendMessageA(List(), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

void CCheatCodeDlg::OnInitDialog() {
    HWND list = List();
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Cuts the bitmap into pictures 16 pixels wide and treats magenta as transparent. If loading
    // fails, the list still opens, without state pictures.
    images_ = ImageList_LoadImageA(ProgramModule, MAKEINTRESOURCEA(IDB_CHEAT_STATES),
                                   kStateImageSize, 0, RGB(255, 0, 255), IMAGE_BITMAP, 0);
    if (images_ != nullptr) ListView_SetImageList(list, images_, LVSIL_STATE);
    RECT client;
    GetClientRect(list, &client);
    // Room for the vertical scroll bar is left out, so its appearance does not force a horizontal
    // one. Of 500 remaining pixels, the code column gets 200 and the comment column 300.
    const int width = client.right - GetSystemMetrics(SM_CXVSCROLL);
    AddListColumn(list, 0, IDS_CHEAT_COLUMN_CODE, width * 2 / 5);
    AddListColumn(list, 1, IDS_CHEAT_COLUMN_COMMENT, width * 3 / 5);

    // Despite its name, working_ is the backup for Cancel and is not edited while the dialog is
    // open. It has to be filled before any command can change the machine's list.
    working_.clear();
    const int count = nes_->CountCheats();
    for (int i = 0; i < count; i++) {
        CheatCode code;
        if (nes_->CopyCheat(i, code)) working_.push_back(code);
    }
    Refresh();
    timer_ = SetTimer(hWnd, kRefreshTimer, kRefreshPeriod, nullptr);
}

void CCheatCodeDlg::OnDestroy() {
    if (timer_ != 0) KillTimer(hWnd, timer_);
    timer_ = 0;
    if (images_ != nullptr) ImageList_Destroy(images_);
    images_ = nullptr;
}

// Rebuilds all rows from the machine's list, which also drops the selection. Handlers that need
// the selected row have to fetch it before calling this.
void CCheatCodeDlg::Refresh() {
    HWND list = List();
    ListView_DeleteAllItems(list);
    const int count = nes_->CountCheats();
    for (int i = 0; i < count; i++) {
        CheatCode code;
        // Stops instead of skipping: a gap would put later rows out of step with the cheat indices
        // that the other methods take from them.
        if (!nes_->CopyCheat(i, code)) break;
        std::string text = CheatCodeText(code);
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_STATE;
        item.iItem = i;
        item.pszText = &text[0];
        // State images count from 1, as 0 means no picture. The low two flag bits, 0 to 3,
        // therefore select images 1 to 4; flags of 1 show image 2.
        item.state = INDEXTOSTATEIMAGEMASK((code.flags & 3) + 1);
        item.stateMask = LVIS_STATEIMAGEMASK;
        const int row = int(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        SetListText(list, row, 1, code.comment);
    }
}

// Moves one code to its next state, 0, 1, 2, 3 and back to 0, by way of images 1 to 4. Image 2
// becomes 3 and is stored as flags 2; image 4 wraps to 1 and is stored as 0. The row is updated in
// place, not through Refresh, so the selection stays and the second click of a double click meets
// the same row.
void CCheatCodeDlg::CycleState(int row) {
    if (row < 0) return;
    HWND list = List();
    const UINT state = UINT(SendMessageA(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK));
    // The state image number sits in bits 12 and up, so 0x2000 is image 2.
    int image = int(state >> 12);
    image = image >= 4 ? 1 : image + 1;
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(image);
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    CheatCode code;
    if (!nes_->CopyCheat(row, code)) return;
    code.flags = uint8_t(image - 1);
    nes_->OverwriteCheat(row, code);
}

// Builds the proposed path from the cheat folder setting, the ROM's folder and its base name.
// Without a ROM it is empty, and the file dialog gets no proposal.
std::string CCheatCodeDlg::DefaultFile() const {
    const ROM* rom = nes_->rom;
    if (rom == nullptr) return std::string();
    std::string folder = SettingFolder(FolderSetting::kCheat, rom->folder);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return MakePathInFolderExt(folder, rom->baseName, "qct");
}

bool CCheatCodeDlg::AskFile(bool save, std::string* file) {
    const std::string proposed = DefaultFile();
    FileDialogRequest request;
    request.owner = hWnd;
    request.titleString = save ? IDS_CHEAT_SAVE_TITLE : IDS_CHEAT_OPEN_TITLE;
    // Labels and patterns alternate, separated by NULs. The final one and the literal's own
    // terminator form the double NUL that ends such a filter list.
    request.filter = "Cheat Files(*.qct)\0*.qct\0All Files(*.*)\0*.*\0";
    request.folder = GetFolder(proposed);
    request.proposedName = GetFileName(proposed);
    request.save = save;
    request.flags |= OFN_HIDEREADONLY;
    return AskFileName(request, file);
}

void CCheatCodeDlg::OnLoad() {
    std::string file, text;
    if (!AskFile(false, &file)) return;
    // A file that cannot be read leaves the list as it is.
    if (!ReadWholeFile(file, text, kMaxCheatFileBytes)) return;
    // The old codes are cleared only once the file has been read, so cancelling the file dialog or
    // failing to read keeps them. Lines the parser refuses do not stop the rest from loading; they
    // are reported after the list is shown.
    const CheatFileContents contents = ParseCheatFile(text.data(), text.size());
    nes_->ClearCheats();
    for (const CheatCode& code : contents.codes) {
        nes_->AppendCheat(code);
        // Takes the mark the timer asks for. Left standing, it would cause another rebuild within
        // a second and lose the user's selection.
        nes_->TakeCheatAdded();
    }
    Refresh();
    if (!contents.refused.empty())
        MessageBoxA(hWnd, RefusedLinesMessage(contents.refused).c_str(), kMessageCaption,
                    MB_OK | MB_ICONWARNING);
}

void CCheatCodeDlg::OnSave() {
    const int count = nes_->CountCheats();
    // With no codes there is nothing to write, so no file name is asked for.
    if (count < 1) return;
    std::string file;
    if (!AskFile(true, &file)) return;
    std::vector<CheatCode> codes;
    for (int i = 0; i < count; i++) {
        CheatCode code;
        if (nes_->CopyCheat(i, code)) codes.push_back(code);
    }
    const std::string baseName = nes_->rom != nullptr ? nes_->rom->baseName : std::string();
    const std::string text = CheatFileText(baseName, codes);
    // Written whole to a temporary file first: a failed save keeps the old
    // file, and the player is told.
    if (WriteFileAtomic(file, text.data(), text.size()) != WriteResult::kOk)
        ShowMessageBox(hWnd, FormatMessageNamingFile(kMsgWriteFailed, file.c_str()), "ERROR",
                    MB_OK | MB_ICONERROR);
}

void CCheatCodeDlg::OnTypeIn() {
    CCheatCodeInputDlg input;
    if (input.DoModal(hWnd) != IDOK) return;
    // Very short input is dropped silently, as if nothing had been typed; only longer text that
    // does not parse brings up the message.
    if (input.codeText.size() < kMinTypedCodeChars) return;
    CheatCode code;
    if (!ParseTypedCheatCode(input.codeText, input.comment, &code)) {
        MessageBoxA(hWnd, kTypedCodeRefused, kMessageCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    nes_->AppendCheat(code);
    nes_->TakeCheatAdded();
    Refresh();
}

void CCheatCodeDlg::OnEdit() {
    // Taken before the edit dialog opens: the refresh timer keeps running behind it, and a rebuild
    // would drop the selection.
    const int row = FirstSelected();
    CCheatCodeEditDlg edit;
    // The dialog edits a copy, which is written back only on OK. The row test comes first so that
    // -1 never reaches CopyCheat.
    if (row < 0 || !nes_->CopyCheat(row, edit.code)) return;
    edit.radix = 16;
    if (edit.DoModal(hWnd) != IDOK) return;
    nes_->OverwriteCheat(row, edit.code);
    Refresh();
}

// Removes the entry from both lists without a rebuild. This relies on both closing the gap alike:
// after deleting row 2, the former row 3 must be number 2 in each.
void CCheatCodeDlg::OnDelete() {
    const int row = FirstSelected();
    if (row < 0) return;
    ListView_DeleteItem(List(), row);
    nes_->RemoveCheat(row);
}

// Loads, edits, deletions and state changes have already reached the machine, so undoing them
// means replacing its whole list with the copy made at opening.
void CCheatCodeDlg::OnCancel() {
    nes_->ClearCheats();
    for (const CheatCode& code : working_) nes_->AppendCheat(code);
    working_.clear();
    EndDialog(hWnd, IDCANCEL);
}

void CCheatCodeDlg::OnCommand(int id) {
    switch (id) {
        case IDC_CHEAT_LOAD:
            OnLoad();
            break;
        case IDC_CHEAT_SAVE:
            OnSave();
            break;
        case IDC_CHEAT_TYPE_IN:
            OnTypeIn();
            break;
        case IDC_CHEAT_EDIT:
            OnEdit();
            break;
        case IDC_CHEAT_ENABLE_ALL:
            nes_->EnableAllCheats(1, 0);
            Refresh();
            break;
        case IDC_CHEAT_DISABLE_ALL:
            nes_->EnableAllCheats(0, 0);
            Refresh();
            break;
        case IDC_CHEAT_REMOVE_ALL:
            nes_->ClearCheats();
            Refresh();
            break;
        case IDC_CHEAT_DELETE:
            OnDelete();
            break;
        // The machine already holds the changes, so OK only discards the backup.
        case IDOK:
            working_.clear();
            EndDialog(hWnd, IDOK);
            break;
        case IDCANCEL:
            OnCancel();
            break;
    }
}

void CCheatCodeDlg::OnNotify(const NMHDR* header) {
    // The casts below assume the list view's notification structures, so messages from other
    // controls must not get past this line.
    if (header->idFrom != IDC_CHEAT_CODES) return;
    switch (header->code) {
        case LVN_KEYDOWN:
            if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_SPACE)
                CycleState(FirstSelected());
            break;
        case NM_CLICK:
        case NM_DBLCLK: {
            LVHITTESTINFO hit = {};
            hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(header)->ptAction;
            const int row = int(SendMessageA(List(), LVM_SUBITEMHITTEST, 0,
                                             reinterpret_cast<LPARAM>(&hit)));
            // This test must precede the flag test, since the flag for a point above the list
            // shares its bit with the state icon flag.
            if (row < 0) break;
            if (hit.flags & LVHT_ONITEMSTATEICON) {
                // Each click of a double click on the state moves it on.
                CycleState(row);
            } else if (header->code == NM_DBLCLK) {
                // Posted, not called, so that the list view finishes its own notification before
                // the modal edit dialog starts.
                PostMessageA(hWnd, WM_COMMAND, IDC_CHEAT_EDIT, 0);
            }
            break;
        }
    }
}

INT_PTR CCheatCodeDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;
        case WM_TIMER:
            // Codes the search window added while this dialog is open.
            if (wParam == kRefreshTimer && nes_->TakeCheatAdded()) Refresh();
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            OnNotify(reinterpret_cast<const NMHDR*>(lParam));
            return TRUE;
        // Arrives while hWnd is still valid, which KillTimer needs.
        case WM_DESTROY:
            OnDestroy();
            return TRUE;
    }
    return FALSE;
}

// Blocks until the dialog closes. The dialog object lives on this stack frame, backup included,
// and a null machine gives IDCANCEL at once.
int RunCheatListDialog(HWND owner, NES* machine) {
    CCheatCodeDlg dialog(machine);
    return dialog.DoModal(owner);
}
