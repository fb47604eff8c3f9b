/*
 * Turns static controls into links by replacing their window procedure, and runs the About dialog
 * that holds two of them. Attach measures the text, stores the link object in a window property
 * and installs Procedure, which looks the object up again for each message and passes it to
 * Handle. The rectangle measured in Attach serves both painting and hit tests, so what is drawn
 * and what can be clicked agree. Detach undoes the attachment, at the latest when the control is
 * destroyed.
 */
#include "ui/about_dlg_win.h"

#include <shellapi.h>

#include <cstdio>

#include "lang/resource_ids.h"
#include "ui/dialog_util_win.h"

namespace {

const char kLinkProperty[] = "QxHyperLink";
constexpr COLORREF kLinkColour = RGB(0, 0, 255);

}  // namespace

// ------------------------------------------------------------- HyperLink

int HyperLink::Attach(HWND control, const char* text, const char* target) {
    // A second Attach would save Procedure itself as the previous procedure and make it call
    // itself without end. A control the dialog lacks also ends here.
    if (control_ != nullptr || control == nullptr) return 0;
    if (text != nullptr) {
        text_ = text;
        SetWindowTextA(control, text);
    } else {
        char own[512] = {};
        GetWindowTextA(control, own, sizeof own);
        text_ = own;
    }
    target_ = target != nullptr ? target : text_;
    control_ = control;

    cursor_ = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));  // IDC_HAND
    LOGFONTA logFont = {};
    HFONT controlFont = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null when the control uses the system font.
    if (controlFont == nullptr) controlFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    GetObjectA(controlFont, sizeof logFont, &logFont);
    logFont.lfUnderline = TRUE;
    font_ = CreateFontIndirectA(&logFont);

    GetClientRect(control, &textRect_);
    if (!text_.empty()) {
        // The text's own extent, word-wrapped in the link font, placed as the
        // control's alignment places it.
        const int width = textRect_.right - textRect_.left;
        // DT_CALCRECT draws nothing and only resizes this copy, leaving the control's full width
        // for the alignment below. In a control 200 wide, text 120 wide starts at 40 when centred
        // and at 80 when right-aligned.
        RECT measured = textRect_;
        HDC dc = GetDC(control);
        HGDIOBJ old = SelectObject(dc, font_);
        DrawTextA(dc, text_.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
        const int textWidth = measured.right - measured.left;
        const LONG style = GetWindowLongA(control, GWL_STYLE);
        int left = 0;
        if ((style & SS_TYPEMASK) == SS_CENTER) left = (width - textWidth) / 2;
        if ((style & SS_TYPEMASK) == SS_RIGHT) left = width - textWidth;
        textRect_.left = left;
        textRect_.right = left + textWidth;
        textRect_.bottom = textRect_.top + (measured.bottom - measured.top);
    }

    // Without SS_NOTIFY a static control is transparent to hit tests, and no mouse message would
    // reach Handle.
    SetWindowLongA(control, GWL_STYLE, GetWindowLongA(control, GWL_STYLE) | SS_NOTIFY);
    // The property goes in before the procedure, because Procedure falls back to DefWindowProcA
    // when it finds no link.
    SetPropA(control, kLinkProperty, this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HyperLink::Procedure)));
    return 1;
}

// May run several times for one link, from WM_DESTROY and again from the destructors: the handles
// are reset, so later calls release nothing twice. The cursor is a shared system one and is not
// freed.
void HyperLink::Detach() {
    if (control_ != nullptr) {
        if (previous_ != nullptr)
            SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        RemovePropA(control_, kLinkProperty);
    }
    if (font_ != nullptr) DeleteObject(font_);
    font_ = nullptr;
    previous_ = nullptr;
    control_ = nullptr;
    text_.clear();
    target_.clear();
}

// The coordinates are signed 16-bit client values, hence the casts to short. PtInRect leaves out
// the right and bottom edges.
bool HyperLink::OverText(LPARAM point) const {
    const POINT p = {static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    return !text_.empty() && !target_.empty() && PtInRect(&textRect_, p);
}

LRESULT CALLBACK HyperLink::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HyperLink* link = static_cast<HyperLink*>(GetPropA(hwnd, kLinkProperty));
    if (link == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    return link->Handle(hwnd, message, wParam, lParam);
}

LRESULT HyperLink::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Taken before the switch because Detach, under WM_DESTROY, clears previous_, and the call at
    // the end still needs it.
    const WNDPROC previous = previous_;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, kLinkColour);
            HGDIOBJ old = SelectObject(dc, font_);
            RECT rect = textRect_;
            DrawTextA(dc, text_.c_str(), -1, &rect, DT_WORDBREAK);
            SelectObject(dc, old);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (OverText(lParam)) {
                SetCursor(cursor_);
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            if (OverText(lParam)) {
                ShellExecuteA(nullptr, nullptr, target_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
                return 0;
            }
            break;
        case WM_LBUTTONUP:
            // The click was the link's: the control tells its dialog nothing.
            if (OverText(lParam)) return 0;
            break;
        case WM_DESTROY:
            Detach();
            break;
    }
    return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}

// ------------------------------------------------------------- CAboutDlg

const char CAboutDlg::kWebAddress[] = "https://quenatrix-t.example.org/";
const char CAboutDlg::kMailAddress[] = "author@quenatrix-t.example.org";

std::string AboutVersionText() {
    char text[64];
    std::snprintf(text, sizeof text, "Quenatrix-T %01d.%01d%01d%s", 0, 9, 7, ".1a");
    return text;
}

CAboutDlg::~CAboutDlg() {
    web_.Detach();
    mail_.Detach();
}

int CAboutDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_ABOUT, parent); }

INT_PTR CAboutDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_PROGRAM));
            SendDlgItemMessageA(hwnd, IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
            SetDlgItemTextA(hwnd, IDC_ABOUT_VERSION, AboutVersionText().c_str());
            web_.Attach(GetDlgItem(hwnd, IDC_ABOUT_WEB), kWebAddress, nullptr);
            // A local string is enough, since Attach copies the target into the link.
            const std::string mailTo = std::string("mailto:") + kMailAddress;
            mail_.Attach(GetDlgItem(hwnd, IDC_ABOUT_MAIL), kMailAddress, mailTo.c_str());
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    EndDialog(hwnd, LOWORD(wParam));
                    return TRUE;
                // Reached by clicks on the web control outside its text, which Handle passes on to
                // the control. Over the text Handle has opened the page itself and swallowed the
                // click.
                case IDC_ABOUT_WEB:
                    ShellExecuteA(hwnd, "open", kWebAddress, nullptr, nullptr, SW_SHOWNORMAL);
                    return TRUE;
            }
            break;
    }
    return FALSE;
}
