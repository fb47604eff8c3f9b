// The graphics and sound settings dialogs.
#include <windows.h>
// After windows.h.
#include <commdlg.h>

#include <cstdio>
#include <string>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_dialog_win.h"
#include "base/paths.h"
#include "lang/resource_ids.h"
#include "media/ddraw_win.h"
#include "ui/dialog_controls_win.h"
#include "ui/settings_dlg_win.h"

using namespace dialog_controls;

namespace {

constexpr int kScanlineSlider = 1306;
constexpr int kScanlineText = 1307;
constexpr int kPaletteUseBox = 1308;
constexpr int kPaletteEdit = 1309;
constexpr int kPaletteBrowse = 1310;
constexpr int kModeCombo = 1313;

constexpr int kFormatCombo = 1401;
constexpr int kBufferCombo = 1402;
constexpr int kFilterCombo = 1420;

// Relative palette files are found in the program folder, as at start-up.
std::string PalettePath(const std::string& text) {
  // The preview resolves the text this way, while the edit box keeps it as the user typed it.
  return MakeFullPath(GetProgramFolder(), text);
}

}  // namespace

// ---------------------------------------------------------------------------
// Graphics

int CGraphicsDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_GRAPHICS, parent); }

// Rebuilds the mode combo from modes_. Each item carries its index into modes_ as item data,
// because the list may leave modes out: if entries 0, 2 and 5 are listed, the item for modes_[2]
// carries 2 wherever it stands. OK reads that data back. The refill also drops the user's current
// pick and selects the mode stored in config.graphics.
void CGraphicsDlg::FillModeList(bool noSquareList) {
  SendDlgItemMessageA(hWnd, kModeCombo, CB_RESETCONTENT, 0, 0);
  const std::vector<int> listed = ListedDisplayModes(modes_, noSquareList);
  for (int index : listed) {
    const LRESULT item =
        SendDlgItemMessageA(hWnd, kModeCombo, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(
                                DisplayModeText(modes_[static_cast<size_t>(index)]).c_str()));
    // CB_ADDSTRING answers with a negative value on failure, and then there is no item to tag.
    if (item >= 0) SendDlgItemMessageA(hWnd, kModeCombo, CB_SETITEMDATA, item, index);
  }
  const int selected = StoredDisplayModeItem(modes_, listed, config.graphics);
  // With no matching item the combo stays without a selection, which OK passes on as mode index
  // -1.
  if (selected >= 0) SelectComboItem(hWnd, kModeCombo, selected);
}

// Copies the settings form into the controls. It runs at start-up and again as the callback of
// CancelOrDefaults, so it has to set every control it covers. settings_ and modes_ must be filled
// before the first call.
void CGraphicsDlg::Show() {
  const GraphicsForm form = settings_->Form();
  ShowBoxes(hWnd, kGraphicsBoxes, form.box);
  SetTrackBar(hWnd, kScanlineSlider, form.scanlinePosition);
  SetText(hWnd, kScanlineText, ScanlineText(form.scanlinePosition));
  Tick(hWnd, kPaletteUseBox, form.paletteUse);
  SetText(hWnd, kPaletteEdit, form.paletteFile);
  FillModeList(config.graphics.NoSquareList != 0);
}

// Works from the controls, not from config, so callers must update the box and the path first. An
// unticked box passes a null palette instead of a file. The main window is then invalidated
// without erasing, so the picture is drawn again with the new colours.
void CGraphicsDlg::PreviewPalette() {
  if (Ticked(hWnd, kPaletteUseBox))
    renderer_.LoadPaletteFile(PalettePath(Text(hWnd, kPaletteEdit)).c_str());
  else
    renderer_.SetPalette(nullptr);
  InvalidateRect(mainWindow_, nullptr, FALSE);
}

void CGraphicsDlg::BrowsePalette() {
  const std::string current = Text(hWnd, kPaletteEdit);
  std::string folder = GetFolder(current);
  FileDialogRequest request;
  request.owner = hWnd;
  request.titleString = IDS_OPEN_PALETTE_TITLE;
  // Label and pattern pairs, each ended by a NUL; the literal's own terminator supplies the second
  // NUL that closes the list.
  request.filter = "Palette File(*.PAL)\0*.PAL\0All File(*.*)\0*.*\0";
  request.flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Without a folder in the current path the dialog starts in the program folder and proposes no
  // name.
  if (folder.empty()) {
    request.folder = GetProgramFolder();
  } else {
    request.folder = folder;
    request.proposedName = GetFileName(current);
  }
  std::string file;
  // Cancelling leaves the box, the path and the renderer as they were.
  if (!AskFileName(request, &file)) return;
  // Box and path are set before the preview, which reads both.
  Tick(hWnd, kPaletteUseBox, true);
  SetText(hWnd, kPaletteEdit, file.c_str());
  PreviewPalette();
}

// WM_INITDIALOG prepares the settings, the mode list and the control ranges, and only then calls
// Show. After that, slider and palette changes go to the renderer as previews, and IDOK gathers
// all controls into one form for settings_.
INT_PTR CGraphicsDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      settings_ = std::make_unique<GraphicsSettings>(config);
      // Cleared first so that a second run of the same dialog object does not append the modes
      // again.
      modes_.clear();
      for (int i = 0; i < static_cast<int>(renderer_.displayModes.size()); i++) {
        DisplayModeValues m = {};
        // Entries the renderer cannot describe are skipped, so an index into modes_ may differ
        // from the renderer's own index. That is why Ok is given modes_ together with modeIndex.
        if (renderer_.GetDisplayModeEntry(i, &m.width, &m.height, &m.bits, &m.rate))
          modes_.push_back(m);
      }
      SetUpTrackBar(hwnd, kScanlineSlider, 0, kScanlineMax, 0, 1, 10);
      // One less than the config buffer size, leaving room for the terminating NUL.
      SendDlgItemMessageA(hwnd, kPaletteEdit, EM_LIMITTEXT, kConfigPathSize - 1, 0);
      Show();
      return TRUE;
    case WM_HSCROLL:
      // A track bar sends its window handle in lParam; scroll messages from elsewhere are ignored.
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, kScanlineSlider)) {
        // A preview on the renderer; the setting changes only on OK.
        const int position = TrackBarPosition(hwnd, kScanlineSlider);
        SetText(hwnd, kScanlineText, ScanlineText(position));
        renderer_.scanlineColor = position;
        renderer_.BuildColorTables();
        InvalidateRect(mainWindow_, nullptr, FALSE);
      }
      return FALSE;
    case WM_COMMAND:
      // Cancel leaves the previewed palette and brightness on the renderer
      // until the next apply.
      if (CancelOrDefaults(hwnd, LOWORD(wParam), *settings_, [this] { Show(); })) return TRUE;
      switch (LOWORD(wParam)) {
        case IDOK: {
          GraphicsForm form;
          ReadBoxes(hwnd, kGraphicsBoxes, form.box);
          form.scanlinePosition = TrackBarPosition(hwnd, kScanlineSlider);
          form.paletteUse = Ticked(hwnd, kPaletteUseBox);
          form.paletteFile = Text(hwnd, kPaletteEdit);
          const int item = ComboItem(hwnd, kModeCombo);
          // The item data is the index into modes_, not the position in the combo; -1 stands for
          // no selection.
          form.modeIndex =
              item < 0 ? -1
                       : static_cast<int>(SendDlgItemMessageA(hwnd, kModeCombo, CB_GETITEMDATA,
                                                              static_cast<WPARAM>(item), 0));
          settings_->Ok(form, modes_);
          EndDialog(hwnd, IDOK);
          return TRUE;
        }
        case kPaletteUseBox:
          if (HIWORD(wParam) == BN_CLICKED) PreviewPalette();
          return TRUE;
        case kPaletteBrowse:
          if (HIWORD(wParam) == BN_CLICKED) BrowsePalette();
          return TRUE;
        case kNoSquareListControl:
          if (HIWORD(wParam) == BN_CLICKED) {
            // Written to config at once instead of on OK, and the list is refilled straight away
            // with the new filter.
            config.graphics.NoSquareList = Ticked(hwnd, kNoSquareListControl) ? 1 : 0;
            FillModeList(config.graphics.NoSquareList != 0);
          }
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Sound

int CSoundDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_SOUND, parent); }

// Volume sliders have consecutive control ids, so slider k is kVolumeControlFirst + k here and in
// DialogProc. The combos are set by item position, which requires their items to be in place
// already.
void CSoundDlg::Show() {
  const SoundForm form = settings_->Form();
  ShowBoxes(hWnd, kSoundBoxes, form.box);
  for (int k = 0; k < kVolumeSliders; k++)
    SetTrackBar(hWnd, kVolumeControlFirst + k, form.volumePosition[k]);
  SelectComboItem(hWnd, kFormatCombo, form.formatItem);
  SelectComboItem(hWnd, kBufferCombo, form.bufferItem);
  SelectComboItem(hWnd, kFilterCombo, form.filterItem);
}

INT_PTR CSoundDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      settings_ = std::make_unique<SoundSettings>(config);
      // Ranges come before Show, because a track bar limits a position to its current range.
      for (int k = 0; k < kVolumeSliders; k++)
        SetUpTrackBar(hwnd, kVolumeControlFirst + k, 0, kVolumeMax, 20, 1, 20);
      // The form holds only item positions, so the order in which the combos are filled gives each
      // stored number its meaning. Changing the order changes what a selection stands for.
      for (const SoundFormat& format : kSoundFormats)
        AddComboItem(hwnd, kFormatCombo, SoundFormatText(format));
      // One item per size in ascending order: the first is kBufferSizeMin, the fourth
      // kBufferSizeMin + 3.
      for (int frames = kBufferSizeMin; frames <= kBufferSizeMax; frames++)
        AddComboItem(hwnd, kBufferCombo, BufferSizeText(frames));
      FillComboWithStrings(hwnd, kFilterCombo, IDS_SOUND_FILTER_FIRST, kSoundFilterCount, 0);
      Show();
      return TRUE;
    case WM_COMMAND:
      if (CancelOrDefaults(hwnd, LOWORD(wParam), *settings_, [this] { Show(); })) return TRUE;
      switch (LOWORD(wParam)) {
        case IDOK: {
          // Nothing is previewed in this dialog; the controls are read together here and handed
          // over in one call before the dialog closes.
          SoundForm form = {};
          ReadBoxes(hwnd, kSoundBoxes, form.box);
          form.formatItem = ComboItem(hwnd, kFormatCombo);
          form.bufferItem = ComboItem(hwnd, kBufferCombo);
          form.filterItem = ComboItem(hwnd, kFilterCombo);
          for (int k = 0; k < kVolumeSliders; k++)
            form.volumePosition[k] = TrackBarPosition(hwnd, kVolumeControlFirst + k);
          settings_->Ok(form);
          EndDialog(hwnd, IDOK);
          return TRUE;
        }
      }
      return FALSE;
  }
  return FALSE;
}
