// The emulator, folder, game-option, movie-option and language dialogs, and
// the ROM and movie information dialogs.
#include "ui/settings_dlg_win.h"

#include <windows.h>

#include <string>

#include "base/app_paths.h"
#include "base/archive.h"
#include "base/config.h"
#include "base/game_options.h"
#include "base/language_plugin_win.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "base/paths.h"
#include "base/paths_win.h"
#include "base/profile.h"
#include "core/nes.h"
#include "core/rom.h"
#include "lang/resource_ids.h"
#include "ui/dialog_controls_win.h"

using namespace dialog_controls;

namespace {

constexpr int kThrottleSlider = 1203;
constexpr int kPriorityCombo = 1204;
constexpr int kThrottleText = 1205;

// Gives the Windows test the signature FolderSettings::Ok takes. It goes by the system's ANSI code
// page.
bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Emulator

int CEmulatorDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_EMULATOR, parent); }

// Fills the controls from the configuration, both at the start and as the callback given to
// CancelOrDefaults, so it must set each control whatever it held before.
void CEmulatorDlg::Show() {
  const EmulatorForm form = settings_->Form();
  ShowBoxes(hWnd, kEmulatorBoxes, form.box);
  SetTrackBar(hWnd, kThrottleSlider, form.throttlePosition);
  // Shows the stored rate itself, not the slider's step: within the slider's range, a stored 65
  // puts the slider at 6 while the text still says 65.
  SetText(hWnd, kThrottleText, ThrottleText(config.emulation.ThrottleFPS));
  SelectComboItem(hWnd, kPriorityCombo, form.priorityItem);
}

INT_PTR CEmulatorDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // Must be made before Show, which reads the form through it.
      settings_ = std::make_unique<EmulatorSettings>(config);
      SetUpTrackBar(hwnd, kThrottleSlider, kThrottleMinPosition, kThrottleMaxPosition, 2, 1, 1);
      FillComboWithStrings(hwnd, kPriorityCombo, IDS_PRIORITY_FIRST, kPriorityItems, 0);
      Show();
      return TRUE;
    case WM_HSCROLL:
      // The message names its sender in lParam. Only the text follows the slider here; the
      // configuration changes on OK.
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, kThrottleSlider))
        SetText(hwnd, kThrottleText,
                ThrottleText(ThrottleFromPosition(TrackBarPosition(hwnd, kThrottleSlider))));
      return FALSE;
    case WM_COMMAND:
      // The helper gets the first look at each command, and TRUE means it has dealt with it; OK is
      // left to the switch below.
      if (CancelOrDefaults(hwnd, LOWORD(wParam), *settings_, [this] { Show(); })) return TRUE;
      switch (LOWORD(wParam)) {
        case IDOK: {
          // The controls are gathered into a form while the window still exists; Ok then clamps
          // the values and writes them to the configuration.
          EmulatorForm form = {};
          ReadBoxes(hwnd, kEmulatorBoxes, form.box);
          form.throttlePosition = TrackBarPosition(hwnd, kThrottleSlider);
          form.priorityItem = ComboItem(hwnd, kPriorityCombo);
          settings_->Ok(form);
          EndDialog(hwnd, IDOK);
          return TRUE;
        }
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Folders

CFolderDlg::CFolderDlg() = default;
CFolderDlg::~CFolderDlg() = default;

int CFolderDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_FOLDER, parent); }

void CFolderDlg::Show() {
  const FolderForm form = settings_->Form();
  // Each row owns three consecutive ids: check box, edit box, browse button. Row 2 therefore has
  // offsets 6, 7 and 8 from kFolderControlFirst.
  for (int i = 0; i < kFolderRows; i++) {
    Tick(hWnd, kFolderControlFirst + 3 * i, form.use[i]);
    SetText(hWnd, kFolderControlFirst + 3 * i + 1, form.folder[i]);
  }
}

// Lets the player pick the folder of one row. The result goes into the controls only, so it is not
// kept unless the dialog ends with OK.
void CFolderDlg::Browse(int row) {
  const int edit = kFolderControlFirst + 3 * row + 1;
  char path[MAX_PATH] = {};
  // A relative folder is taken from the program folder, so the picker starts from a full path.
  const std::string full = MakeFullPath(GetProgramFolder(), Text(hWnd, edit));
  // Cuts the path to MAX_PATH - 1 characters and terminates it. The same buffer hands the picker
  // its starting folder and brings back the choice.
  lstrcpynA(path, full.c_str(), MAX_PATH);
  const std::string title = ResString(IDS_BROWSE_FOLDER_TITLE);
  // When nothing is chosen, the row's text and tick stay as they were.
  if (!BrowseForFolder(hWnd, title.c_str(), path)) return;
  SetText(hWnd, edit, path);
  // Picking a folder also switches its use on, so the player need not tick the box separately.
  Tick(hWnd, kFolderControlFirst + 3 * row, true);
}

INT_PTR CFolderDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      settings_ = std::make_unique<FolderSettings>(config);
      // One less than the field size leaves room for the terminating null, so typed text is not
      // cut when it is stored. The limit applies to typing, not to text set by Browse.
      for (int i = 0; i < kFolderRows; i++)
        SendDlgItemMessageA(hwnd, kFolderControlFirst + 3 * i + 1, EM_LIMITTEXT,
                            kConfigPathSize - 1, 0);
      Show();
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (CancelOrDefaults(hwnd, id, *settings_, [this] { Show(); })) return TRUE;
      switch (id) {
        case IDOK: {
          FolderForm form;
          for (int i = 0; i < kFolderRows; i++) {
            form.use[i] = Ticked(hwnd, kFolderControlFirst + 3 * i);
            form.folder[i] = Text(hwnd, kFolderControlFirst + 3 * i + 1);
          }
          // The lead-byte test goes along because in some code pages the second byte of a
          // character can equal a backslash.
          settings_->Ok(form, IsLeadByte);
          EndDialog(hwnd, IDOK);
          return TRUE;
        }
      }
      // Undoes the three-ids-per-row layout: offset 8 has remainder 2, the browse button, and
      // quotient 2, its row. The range is tested first so that other controls' ids do not reach
      // Browse.
      const int offset = id - kFolderControlFirst;
      if (offset >= 0 && offset < 3 * kFolderRows && offset % 3 == 2 &&
          HIWORD(wParam) == BN_CLICKED) {
        Browse(offset / 3);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Game options

namespace {
constexpr int kRenderMethodCombo = 1900;
constexpr int kIrqTypeCombo = 1901;
constexpr int kVideoModeCombo = 1902;
constexpr int kNoFrameIrqBox = 1903;
constexpr int kApplyButton = 1904;
}  // namespace

int CGameOptionDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_GAME_OPTION, parent); }

// Works from the global gameOptions and not from Config, so calling it again after
// ResetGameOptions shows the default values.
void CGameOptionDlg::Show() {
  const GameOptionForm form = GameOptionFormOf(gameOptions);
  FillComboWithStrings(hWnd, kRenderMethodCombo, IDS_RENDER_METHOD_FIRST, kRenderMethodCount,
                       form.renderMethod);
  FillComboWithStrings(hWnd, kIrqTypeCombo, IDS_IRQ_TYPE_FIRST, kIrqTypeCount, form.irqType);
  FillComboWithStrings(hWnd, kVideoModeCombo, IDS_VIDEO_MODE_FIRST, kVideoModeCount,
                       form.videoMode);
  Tick(hWnd, kNoFrameIrqBox, form.noFrameIrq);
}

// Takes the controls to gameOptions, then to the machine if there is one, and to the file only if
// `store` is set and a ROM is loaded. Each later stage is skipped by an early return, leaving the
// earlier ones in force.
void CGameOptionDlg::Apply(bool store) {
  GameOptionForm form;
  form.renderMethod = ComboItem(hWnd, kRenderMethodCombo);
  form.irqType = ComboItem(hWnd, kIrqTypeCombo);
  form.videoMode = ComboItem(hWnd, kVideoModeCombo);
  form.noFrameIrq = Ticked(hWnd, kNoFrameIrqBox);
  StoreGameOptionForm(form, gameOptions);
  if (nes_ == nullptr) return;
  // Copied from gameOptions and not from the form: StoreGameOptionForm has brought the values into
  // range there and turned the "no frame IRQ" box into its opposite.
  nes_->renderMethod = gameOptions.renderMethod;
  nes_->irqType = gameOptions.irqType;
  nes_->frameIrq = gameOptions.frameIrq;
  nes_->SetPalMode(gameOptions.videoMode);
  const ROM* rom = nes_->rom;
  if (!store || rom == nullptr) return;
  // Stays true for kNone, where nothing is written, so such a game raises no error message.
  bool saved = true;
  // The mapper number decides the key: disk games are stored under their game and maker ids,
  // cartridges under their CRC.
  switch (GameOptionStoreFor(rom->mapperNumber)) {
    case GameOptionStore::kDisk:
      saved = GameOptions::SaveDisk(rom->baseName, rom->diskGameId, rom->diskMakerId);
      break;
    case GameOptionStore::kCartridge:
      saved = GameOptions::Save(rom->baseName, rom->gameCrc);
      break;
    case GameOptionStore::kNone:
      break;
  }
  // The file is left as it was; the options still apply to this run, so the
  // player would not otherwise learn that they were not kept.
  if (!saved)
    ShowMessageBox(hWnd, FormatMessageNamingFile(kMsgWriteFailed, Profile::GetFile()), "ERROR",
                MB_OK | MB_ICONERROR);
}

INT_PTR CGameOptionDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Show();
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Apply(true);
          EndDialog(hwnd, IDOK);
          return TRUE;
        case kApplyButton:
          // Closes the dialog with IDOK just as OK does; the difference is that the options are
          // not written to the file.
          Apply(false);
          EndDialog(hwnd, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
        case IDC_DEFAULTS:
          // Changes gameOptions itself, not just the controls; the machine gets the values when
          // Apply runs.
          ResetGameOptions(gameOptions);
          Show();
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Movie options

int CMovieDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_MOVIE, parent); }

INT_PTR CMovieDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      settings_ = std::make_unique<MovieSettings>(config);
      const MovieForm form = settings_->Form();
      // The four player boxes have consecutive ids and are handled by this loop, apart from the
      // flag boxes, which go through their table.
      for (int i = 0; i < 4; i++) Tick(hwnd, kMoviePlayerControl + i, form.player[i]);
      ShowBoxes(hwnd, kMovieFlagBoxes, form.flag);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          MovieForm form = {};
          // Reads the boxes as they stand. If none is ticked, MovieSettings::Ok switches the first
          // player on.
          for (int i = 0; i < 4; i++) form.player[i] = Ticked(hwnd, kMoviePlayerControl + i);
          ReadBoxes(hwnd, kMovieFlagBoxes, form.flag);
          settings_->Ok(form);
          EndDialog(hwnd, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          settings_->Cancel();
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Language

namespace {
constexpr int kLanguageList = 1700;
}

int CLanguageDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_LANGUAGE, parent); }

INT_PTR CLanguageDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // Strings are added in entry order, since a list index is later used as an index into
      // LanguagePlugins. A sorting list box would break that match.
      for (int i = 0; i < LanguagePlugins.count; i++)
        SendDlgItemMessageA(hwnd, kLanguageList, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(LanguagePlugins.entries[i].name));
      // Remembered so that OK can tell a real change from a confirmation, and Defaults can return
      // to it.
      current_ = LanguagePlugins.selected;
      SendDlgItemMessageA(hwnd, kLanguageList, LB_SETCURSEL, static_cast<WPARAM>(current_), 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          // With nothing selected this is LB_ERR, -1, which LanguageChanged turns down.
          const int selection =
              static_cast<int>(SendDlgItemMessageA(hwnd, kLanguageList, LB_GETCURSEL, 0, 0));
          // The same choice ends as IDCANCEL, so the caller sees IDOK only for a new language.
          // With entry 1 current, OK on entry 1 cancels and OK on entry 2 selects it.
          if (LanguageChanged(selection, current_, LanguagePlugins.count)) {
            LanguagePlugins.selected = selection;
            EndDialog(hwnd, IDOK);
          } else {
            EndDialog(hwnd, IDCANCEL);
          }
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(hwnd, IDCANCEL);
          return TRUE;
        case IDC_DEFAULTS:
          // Goes back to the language that was selected when the dialog opened, not to a fixed
          // one.
          SendDlgItemMessageA(hwnd, kLanguageList, LB_SETCURSEL, static_cast<WPARAM>(current_), 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Information dialogs: OK and Cancel both close them.

namespace {
// Shared by both information dialogs. Escape and the close box reach a dialog as IDCANCEL, so
// these two ids cover them too; the id is passed on as the dialog's result.
INT_PTR InfoDialogCommand(HWND hwnd, UINT message, WPARAM wParam) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

int CRomInfoDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_ROM_INFO, parent); }

INT_PTR CRomInfoDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The texts are made once, when the dialog opens, so a later change to info is not shown.
    ShowTexts(hwnd, RomInfoTexts(info));
    return TRUE;
  }
  return InfoDialogCommand(hwnd, message, wParam);
}

int CMovieInfoDlg::DoModal(HWND parent) { return RunPluginDialog(this, IDD_MOVIE_INFO, parent); }

INT_PTR CMovieInfoDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    ShowTexts(hwnd, MovieInfoTexts(info));
    return TRUE;
  }
  return InfoDialogCommand(hwnd, message, wParam);
}
