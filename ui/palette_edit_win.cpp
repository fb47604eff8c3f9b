/*
 * Connects the dialog's controls, the mouse and the timer to the palette model and the renderer. A
 * field edit, whether typed, dragged on a slider or set by Apply, ends in OnEditChanged, which
 * updates the model, the slider and the renderer. Clicks, undo, reset and load change the model
 * first and then call Apply to refresh the fields. The two rows are drawn from snapshots of the
 * game's palette memory, which the timer compares with the live bytes.
 */
#include "ui/palette_edit_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/file_dialog_win.h"
#include "base/file_util.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "core/memory_map.h"
#include "lang/resource_ids.h"
#include "media/ddraw_win.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"
#include "ui/dialog_util_win.h"

using namespace PaletteEditLayout;

namespace {

constexpr UINT_PTR kSnapshotTimer = 1;
constexpr UINT kSnapshotPeriod = 50;
constexpr int kPageSize = 10;
// Pairs of label and pattern, each ended by a zero; the literal's own ending zero supplies the
// empty string that closes the list.
const char kPaletteFilter[] = "Palette File(*.pal)\0*.pal\0All File(*.*)\0*.*\0";

// The casts to RGBQUAD below depend on this. Only the size is checked here; the byte order rests
// on the order of EditColor's fields.
static_assert(sizeof(EditColor) == sizeof(RGBQUAD), "a colour is blue, green, red, 0");

// The three field ids must be consecutive in the order red, green, blue, as in EditComponent.
EditComponent ComponentOfEdit(int id) { return EditComponent(id - IDC_PALETTE_RED); }

COLORREF ColorRef(const EditColor& c) { return RGB(c.red, c.green, c.blue); }

void PaintCell(HDC dc, int x, int y, const EditColor& color, bool sunken) {
    RECT cell = {x, y, x + kCell, y + kCell};
    HBRUSH brush = CreateSolidBrush(ColorRef(color));
    FillRect(dc, &cell, brush);
    // A brush is made for each cell at each paint, so it must be freed here or GDI handles would
    // run out.
    DeleteObject(brush);
    DrawEdge(dc, &cell, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

}  // namespace

CPaletteEdit::~CPaletteEdit() { Destroy(); }

int CPaletteEdit::Create(HWND parent) {
    return CreatePluginDialog(this, IDD_PALETTE_EDIT, parent);
}

void CPaletteEdit::Destroy() {
    if (hWnd == nullptr) return;
    StoreWindowRect(hWnd, &config.general.PaletteEditPos);
    ModelessList::Remove(this);
    KillTimer(hWnd, kSnapshotTimer);
    HWND window = hWnd;
    DestroyWindow(window);
    hWnd = nullptr;
}

void CPaletteEdit::TakeFromRenderer() {
    EditPalette palette;
    directDraw.GetPaletteRGBQuad(reinterpret_cast<RGBQUAD*>(palette.data()));
    // Only the working palette is replaced; the undo and start copies and the selection stay. The
    // caller must run Apply next, because current still holds the old colour.
    model_.working = palette;
}

void CPaletteEdit::GiveToRenderer() {
    directDraw.SetPaletteRGBQuad(reinterpret_cast<const RGBQUAD*>(model_.working.data()));
    // A paused game shows its picture with the new colours at once.
    if (emulationThread.State() == kEmuStatePaused && MainWindowHandle != nullptr)
        InvalidateRect(MainWindowHandle, nullptr, FALSE);
    // This only marks the window, so the several calls during one Apply normally end in a single
    // repaint; FALSE skips erasing the background.
    InvalidateRect(hWnd, nullptr, FALSE);
}

void CPaletteEdit::Apply() {
    // This must come before the fields are set: after a load, current is still the old colour, and
    // the red field's handler would write it into the new palette.
    model_.TakeCurrent();
    char text[16];
    std::snprintf(text, sizeof text, "%02X", model_.selected);
    SetDlgItemTextA(hWnd, IDC_PALETTE_INDEX, text);
    // Each field's change handler runs as its text is set.
    for (int c = kEditRed; c <= kEditBlue; c++) {
        std::snprintf(text, sizeof text, "%d",
                      PaletteEditModel::Component(model_.current, EditComponent(c)));
        // The handler reads back the number just taken from the model, so the colour stays the
        // same while the slider moves along.
        SetDlgItemTextA(hWnd, IDC_PALETTE_RED + c, text);
    }
    GiveToRenderer();
}

void CPaletteEdit::OnInitDialog() {
    MoveToStoredRect(hWnd, config.general.PaletteEditPos);
    for (int c = 0; c < 3; c++) {
        SendDlgItemMessageA(hWnd, IDC_PALETTE_SPIN_FIRST + c, UDM_SETRANGE32, 0, 255);
        SendDlgItemMessageA(hWnd, IDC_PALETTE_SLIDER_FIRST + c, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
        SendDlgItemMessageA(hWnd, IDC_PALETTE_SLIDER_FIRST + c, TBM_SETPAGESIZE, 0, kPageSize);
    }
    CheckDlgButton(hWnd, IDC_PALETTE_COPY, BST_CHECKED);
    EditPalette palette;
    directDraw.GetPaletteRGBQuad(reinterpret_cast<RGBQUAD*>(palette.data()));
    model_.Open(palette);
    // Paint takes the rows from these copies, so they are filled before the first repaint.
    std::memcpy(bgSnapshot_, MemoryMap::bgPalette, sizeof bgSnapshot_);
    std::memcpy(spSnapshot_, MemoryMap::spritePalette, sizeof spSnapshot_);
    Apply();
    SetTimer(hWnd, kSnapshotTimer, kSnapshotPeriod, nullptr);
}

void CPaletteEdit::OnEditChanged(EditComponent component) {
    const int id = IDC_PALETTE_RED + component;
    const ComponentText read = ReadComponentText(DialogItemText(hWnd, id, 14));
    // Setting the text runs this function again inside the call. "300" becomes "255", which needs
    // no correction, so the nesting ends there; the outer call then stores the same 255.
    if (read.correct) SetDlgItemTextA(hWnd, id, read.corrected.c_str());
    model_.SetComponent(component, read.value);
    // TBM_SETPOS sends no WM_HSCROLL, so moving the slider from here does not come back as another
    // edit.
    SendDlgItemMessageA(hWnd, IDC_PALETTE_SLIDER_FIRST + component, TBM_SETPOS, TRUE, read.value);
    GiveToRenderer();
}

void CPaletteEdit::OnClick(int x, int y, bool right) {
    RECT client;
    GetClientRect(hWnd, &client);
    const PaletteEditHit hit = PaletteEditHitTest(x, y, client.right);
    switch (hit.area) {
        case PaletteEditHit::kNothing:
            return;
        case PaletteEditHit::kGrid:
            if (right)
                model_.RightClickGrid(hit.index, IsDlgButtonChecked(hWnd, IDC_PALETTE_COPY) == BST_CHECKED);
            else
                model_.LeftClickGrid(hit.index);
            break;
        case PaletteEditHit::kBackgroundRow:
        case PaletteEditHit::kSpriteRow: {
            const uint8_t* row = hit.area == PaletteEditHit::kBackgroundRow ? MemoryMap::bgPalette
                                                                            : MemoryMap::spritePalette;
            // The byte stored at the clicked position is the colour number: if row[3] is 0x21, a
            // click on the fourth cell acts on colour 33. The model masks it to 0-63.
            const int p = row[hit.index];
            if (right)
                model_.RightClickRow(p);
            else
                model_.LeftClickRow(p);
            break;
        }
    }
    Apply();
}

// Both dialogs start in the program folder and offer palette files.
bool CPaletteEdit::AskPaletteFile(bool save, std::string* file) {
    FileDialogRequest request;
    request.owner = hWnd;
    request.titleString = save ? IDS_SAVE_PALETTE_TITLE : IDS_OPEN_PALETTE_TITLE;
    request.filter = kPaletteFilter;
    request.folder = GetProgramFolder();
    request.save = save;
    if (save)
        request.defaultExtension = "pal";
    else
        request.flags |= OFN_HIDEREADONLY;
    return AskFileName(request, file);
}

void CPaletteEdit::OnLoad() {
    std::string file;
    if (!AskPaletteFile(false, &file)) return;
    // This waits until a file is chosen, so a cancelled dialog keeps the previous undo step, and
    // it comes before the working palette is replaced.
    model_.KeepUndo();
    // A missing or short file gives the built-in palette.
    directDraw.LoadPaletteFile(file.c_str());
    TakeFromRenderer();
    Apply();
}

void CPaletteEdit::OnSave() {
    std::string file;
    if (!AskPaletteFile(true, &file)) return;
    const auto bytes = model_.FileBytes();
    // Written whole to a temporary file first; a file that cannot be
    // written is left as it was, and the player is told.
    if (WriteFileAtomic(file, bytes.data(), bytes.size()) != WriteResult::kOk)
        ShowMessageBox(hWnd, FormatMessageNamingFile(kMsgWriteFailed, file.c_str()), "ERROR",
                    MB_OK | MB_ICONERROR);
}

void CPaletteEdit::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hWnd, &paint);
    RECT client;
    GetClientRect(hWnd, &client);
    const int left = Left(client.right);
    // The cell arithmetic mirrors PaletteEditHitTest and must stay in step with it: colour 33 is
    // in column 1 of row 2, at y = 8 + 44 = 52.
    for (int i = 0; i < kPaletteColors; i++)
        PaintCell(dc, left + kCell * (i % 16), kGridTop + kCell * (i / 16), model_.working[size_t(i)],
                  i == model_.selected);
    for (int i = 0; i < 16; i++) {
        PaintCell(dc, left + kCell * i, kRowsTop, model_.working[size_t(bgSnapshot_[i] & 0x3F)], false);
        PaintCell(dc, left + kCell * i, kRowsTop + kCell, model_.working[size_t(spSnapshot_[i] & 0x3F)],
                  false);
    }
    EndPaint(hWnd, &paint);
}

INT_PTR CPaletteEdit::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;
        case WM_TIMER:
            // The game's palettes changed: the two rows follow.
            if (std::memcmp(bgSnapshot_, MemoryMap::bgPalette, sizeof bgSnapshot_) != 0 ||
                std::memcmp(spSnapshot_, MemoryMap::spritePalette, sizeof spSnapshot_) != 0) {
                // Paint reads the snapshots, so they are renewed before the repaint is asked for.
                std::memcpy(bgSnapshot_, MemoryMap::bgPalette, sizeof bgSnapshot_);
                std::memcpy(spSnapshot_, MemoryMap::spritePalette, sizeof spSnapshot_);
                RECT top;
                GetClientRect(hwnd, &top);
                top.bottom = kPaintedHeight;
                InvalidateRect(hwnd, &top, FALSE);
            }
            return TRUE;
        case WM_PAINT:
            Paint();
            return TRUE;
        case WM_HSCROLL: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id >= IDC_PALETTE_SLIDER_FIRST && id < IDC_PALETTE_SLIDER_FIRST + 3) {
                char text[16];
                std::snprintf(text, sizeof text, "%d",
                              int(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0)));
                SetDlgItemTextA(hwnd, IDC_PALETTE_RED + (id - IDC_PALETTE_SLIDER_FIRST), text);
            }
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (id >= IDC_PALETTE_RED && id < IDC_PALETTE_RED + 3) {
                if (HIWORD(wParam) == EN_CHANGE) OnEditChanged(ComponentOfEdit(id));
                return TRUE;
            }
            switch (id) {
                case IDC_PALETTE_UNDO:
                    model_.Undo();
                    Apply();
                    break;
                case IDC_PALETTE_RESET:
                    model_.Reset();
                    Apply();
                    break;
                case IDC_PALETTE_LOAD:
                    OnLoad();
                    break;
                case IDC_PALETTE_SAVE:
                    OnSave();
                    break;
                case IDOK:
                case IDCANCEL:
                    // The edited palette stays applied.
                    Destroy();
                    break;
            }
            return TRUE;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            OnClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), message == WM_RBUTTONDOWN);
            return TRUE;
        case WM_ACTIVATE:
            // Posts 1 when the dialog loses activation and 0 when it gains it; the main window
            // handles the message later, from its queue.
            PostMessageA(MainWindowHandle, MainFrameMessage::EnableHotkeys,
                         LOWORD(wParam) == WA_INACTIVE ? 1 : 0, 0);
            return FALSE;
        // Also reached when the window is destroyed without Destroy, for example together with its
        // owner; the cleared hWnd then makes a later Destroy return at once.
        case WM_DESTROY:
            StoreWindowRect(hwnd, &config.general.PaletteEditPos);
            ModelessList::Remove(this);
            hWnd = nullptr;
            return TRUE;
    }
    return FALSE;
}
