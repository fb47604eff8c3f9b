/*
 * Drives two dialogs that pass the user's input to the running machine. The barcode window
 * outlives its closing: Close and Cancel only hide it, and Destroy stores its place and ends it.
 * Its digits travel as a command to the emulation thread, so the window never touches the machine
 * itself. The DIP dialog works on the machine directly: Fill decodes the switch byte into groups_,
 * the lists show those groups, and Store combines the picks into a new byte on OK. Store depends
 * on the groups and the list order that Fill left behind.
 */
#include "ui/barcode_dip_dlg_win.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/config.h"
#include "core/nes.h"
#include "core/vs_dip.h"
#include "lang/resource_ids.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "ui/dialog_util_win.h"

// -------------------------------------------------------- barcode window

CDatachBarcodeDlg::~CDatachBarcodeDlg() { Destroy(); }

int CDatachBarcodeDlg::Create(HWND) {
    // A window of its own: no owner, so it stays up beside the game.
    return CreatePluginDialog(this, IDD_BARCODE, nullptr);
}

void CDatachBarcodeDlg::Destroy() {
    // The destructor comes through here too, so a window already destroyed by an explicit call
    // must make the second call do nothing.
    if (hWnd == nullptr) return;
    StoreWindowRect(hWnd, &config.general.BarcodePos);
    ModelessList::Remove(this);
    HWND window = hWnd;
    // Cleared before DestroyWindow, so that a call arriving while the window goes down returns at
    // once. The place was stored earlier because that needs a live window.
    hWnd = nullptr;
    DestroyWindow(window);
}

void CDatachBarcodeDlg::Send() {
    if (!emulationThread.Exists()) return;
    const std::string digits = DialogItemText(hWnd, IDC_BARCODE_DIGITS, kBarcodeMaxDigits);
    emulationThread.SendCommand(kEmuBarcode, digits.c_str(), static_cast<int>(digits.size()));
}

INT_PTR CDatachBarcodeDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            MoveToStoredRect(hwnd, config.general.BarcodePos);
            SendDlgItemMessageA(hwnd, IDC_BARCODE_DIGITS, EM_LIMITTEXT, kBarcodeMaxDigits, 0);
            // Send stays disabled until an EN_CHANGE finds digits that can be sent.
            EnableWindow(GetDlgItem(hwnd, IDC_BARCODE_SEND), FALSE);
            std::srand(static_cast<unsigned>(std::time(nullptr)));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_BARCODE_DIGITS:
                    if (HIWORD(wParam) == EN_CHANGE) {
                        const bool sendable =
                            BarcodeSendable(DialogItemText(hwnd, IDC_BARCODE_DIGITS, 64));
                        EnableWindow(GetDlgItem(hwnd, IDC_BARCODE_SEND), sendable);
                    }
                    return TRUE;
                case IDC_BARCODE_SEND:
                    Send();
                    return TRUE;
                case IDC_BARCODE_RANDOM:
                    // In a single-line edit control, setting the text raises EN_CHANGE as typing
                    // does, so the case above also updates the Send button for the generated code.
                    SetDlgItemTextA(hwnd, IDC_BARCODE_DIGITS,
                                    RandomEan13([] { return std::rand(); }).c_str());
                    return TRUE;
                case IDCANCEL:
                    ShowWindow(hwnd, SW_HIDE);
                    return TRUE;
            }
            break;
        case WM_ACTIVATE:
            // The game's shortcut keys would take the digits typed here.
            PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys,
                         LOWORD(wParam) == WA_INACTIVE ? 1 : 0, 0);
            // FALSE lets the dialog manager carry on with its own activation work, such as giving
            // the focus back to the last control.
            return FALSE;
        case WM_CLOSE:
            ShowWindow(hwnd, SW_HIDE);
            return TRUE;
    }
    return FALSE;
}

// ------------------------------------------------------ DIP-switch dialog

int CDipSwitchDlg::DoModal(HWND parent) {
    // Fill and Store use the machine unchecked, so without one the dialog never opens and reports
    // a cancel.
    if (machine_ == nullptr) return IDCANCEL;
    return RunPluginDialog(this, IDD_DIP_SWITCH, parent);
}

void CDipSwitchDlg::Fill() {
    // A machine without a table of its own is shown with table 0.
    const VsDipTable* table = machine_->vsDipTable ? machine_->vsDipTable : GetVsDipTable(0);
    groups_ = ReadDipGroups(*table, machine_->vsDipSwitches);
    for (int k = 0; k < kDipGroupsShown; k++) {
        HWND label = GetDlgItem(hWnd, IDC_DIP_LABEL_FIRST + k);
        HWND combo = GetDlgItem(hWnd, IDC_DIP_COMBO_FIRST + k);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        // The label and list pairs have consecutive ids. With 3 groups, k = 0 to 2 are filled and
        // the pairs from k = 3 on are hidden.
        if (size_t(k) >= groups_.size()) {
            ShowWindow(label, SW_HIDE);
            ShowWindow(combo, SW_HIDE);
            continue;
        }
        const DipGroup& group = groups_[size_t(k)];
        SetWindowTextA(label, group.name);
        for (const DipOption& option : group.options) {
            const LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(option.text));
            SendMessageA(combo, CB_SETITEMDATA, WPARAM(item), LPARAM(option.bits));
        }
        // No option matches the switches: nothing is shown, and OK keeps them.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(group.selected), 0);
    }
}

void CDipSwitchDlg::Store() {
    std::vector<int> chosen;
    // Builds one entry per group, in group order. An entry is the list position, which equals the
    // option's index because Fill adds options in order; -1 marks a list with no selection. The
    // second item in the first list and nothing in the second give {1, -1}.
    for (size_t k = 0; k < groups_.size(); k++) {
        const LRESULT item = SendDlgItemMessageA(hWnd, IDC_DIP_COMBO_FIRST + int(k), CB_GETCURSEL, 0, 0);
        chosen.push_back(item == CB_ERR ? -1 : int(item));
    }
    machine_->vsDipSwitches = CombineDipChoices(groups_, chosen, machine_->vsDipSwitches);
}

INT_PTR CDipSwitchDlg::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            Fill();
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                Store();
                EndDialog(hWnd, IDOK);
                return TRUE;
            }
            // Only Store writes the switch byte, so leaving this way keeps it unchanged.
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(hWnd, IDCANCEL);
                return TRUE;
            }
            break;
    }
    return FALSE;
}
