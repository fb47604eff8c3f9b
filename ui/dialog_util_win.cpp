/*
 * Moves text between std::string and dialog controls or list cells through ANSI Win32 calls, and
 * starts dialog objects from templates in PluginModule. Both starters hand the object to
 * SharedDialogProc as the creation parameter, but only the modeless one adds it to ModelessList,
 * and only once its window exists. A window's whole rectangle goes into a ConfigRect, yet only its
 * position is applied again.
 */
#include "ui/dialog_util_win.h"

#include <commctrl.h>

#include <vector>

#include "base/config.h"
#include "base/messages_win.h"
#include "base/wnd_win.h"

std::string DialogItemText(HWND dialog, int id, size_t maxChars) {
    // One char more than maxChars holds the terminator; longer text is cut there.
    std::vector<char> text(maxChars + 1, '\0');
    GetDlgItemTextA(dialog, id, text.data(), int(text.size()));
    return text.data();
}

void AddListColumn(HWND list, int column, UINT titleString, int width) {
    char title[256] = {};
    LoadResString(titleString, title, sizeof title);
    LVCOLUMNA c = {};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = title;
    c.cx = width;
    c.iSubItem = column;
    SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(column), reinterpret_cast<LPARAM>(&c));
}

std::string ListText(HWND list, int row, int column) {
    char text[512] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

void SetListText(HWND list, int row, int column, const std::string& text) {
    // LVITEMA takes a non-const pointer, so the cell text is passed from a writable copy.
    std::string copy = text;
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = &copy[0];
    SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

int CreatePluginDialog(CWnd* dialog, int templateId, HWND parent) {
    HWND window = CreateDialogParamA(PluginModule, MAKEINTRESOURCEA(templateId), parent,
                                     CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(dialog));
    if (window == nullptr) {
        dialog->hWnd = nullptr;
        return 0;
    }
    ModelessList::Add(dialog);
    return 1;
}

int RunPluginDialog(CWnd* dialog, int templateId, HWND parent) {
    return int(DialogBoxParamA(PluginModule, MAKEINTRESOURCEA(templateId), parent,
                               CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(dialog)));
}

void StoreWindowRect(HWND window, ConfigRect* rect) {
    RECT r;
    // On failure the rectangle stored earlier stays untouched.
    if (!GetWindowRect(window, &r)) return;
    rect->left = r.left;
    rect->top = r.top;
    rect->right = r.right;
    rect->bottom = r.bottom;
}

bool MoveToStoredRect(HWND window, const ConfigRect& rect) {
    // With left and right both 100 the width is 0, so the window stays put and the caller learns
    // it from false.
    if (rect.right - rect.left == 0 || rect.bottom - rect.top == 0) return false;
    SetWindowPos(window, nullptr, rect.left, rect.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}
