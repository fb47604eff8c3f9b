/*
 * Runs the dialog that turns a ROM and a recorded movie into an AVI file on a worker thread.
 * OnStart checks the input, opens the machine and the output, and creates the thread suspended, so
 * that the shared state is ready before it runs. The worker reports its end only by posting a
 * message, and the dialog's own thread then does the clean-up, in OnThreadEnded or, for a cancel,
 * in CancelConversion. A non-null thread handle means that a conversion is in progress. Both ways
 * out wait for the thread before they release the encoder and the machine it uses.
 */
#include "ui/avi_conv_dlg_win.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/app_paths.h"
#include "base/config.h"
#include "base/file_dialog_win.h"
#include "base/messages.h"
#include "base/messages_win.h"
#include "base/paths.h"
#include "lang/resource_ids.h"
#include "media/ddraw_win.h"
#include "shell/menu_commands.h"
#include "shell/quenatrix_res.h"
#include "shell/startup.h"
#include "ui/dialog_util_win.h"
#include "ui/settings_forms.h"

namespace {

const char kResultCaption[] = "Quenatrix";
const char kAcmRefusedText[] = "ACM could not use that codec with the selected export audio format.";
const char kReplaceText[] = "Replace the existing AVI file?";
const char kThreadFailedText[] = "CreateThread failed.";

// Pairs of label and pattern, each ended by a NUL. The literal's own terminator supplies the
// second NUL that closes the list.
const char kRomFilter[] =
    "All Support Types\0*.nes;*.fds;*.lzh;*.zip;*.rar;*.cab\0"
    "NES ROM (*.nes)\0*.nes\0"
    "Disk Image (*.fds)\0*.fds\0"
    "Archive File\0*.lzh;*.zip;*.rar;*.cab\0";
const char kMovieFilter[] = "Movie Files(*.qmv)\0*.qmv\0All Files(*.*)\0*.*\0";
const char kAviFilter[] = "Movie Files(*.avi)\0*.avi\0All Files(*.*)\0*.*\0";

// The position matters: OnStart takes item 0 as step 1 and item 5 as step 6.
const char* const kFrameSteps[kAviFrameSteps] = {"Full FPS", "1/2 FPS", "1/3 FPS",
                                                 "1/4 FPS",  "1/5 FPS", "1/6 FPS"};
// The position in this list is the lagMode value handed to OpenOutput, so reordering the texts
// changes their effect.
const char* const kLagModes[] = {"dwStart (AVI header)", "Extra video frames", "Trim opening audio"};


// The controls that follow EnableControls, besides 5021.
const int kInputControls[] = {IDC_AVI_BROWSE_ROM, IDC_AVI_BROWSE_MOVIE, IDC_AVI_BROWSE_OUTPUT,
                              IDC_AVI_ROM,        IDC_AVI_MOVIE,        IDC_AVI_OUTPUT,
                              IDC_AVI_FRAME_STEP, IDC_AVI_AUDIO_FORMAT, IDC_AVI_SOUND_FILTER,
                              IDC_AVI_VIDEO_CODEC, IDC_AVI_ADVANCED,    IDC_AVI_ACM,
                              IDC_AVI_START};

// Returns an empty string on failure. When the buffer is too small, GetFullPathNameA returns the
// size it needs, which the second test catches.
std::string FullPathOf(const std::string& path) {
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return std::string();
    return full;
}

// Gives -1 (CB_ERR) when nothing is selected, so callers check the range before using it as an
// index.
int SelectedItem(HWND dialog, int id) { return int(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

void AddItem(HWND dialog, int id, const char* text) {
    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// "Advanced AVI Options" (dialog 814 of the program's own resources).
class CAviAdvancedDlg : public CWnd {
  public:
    // Works on copies of the two settings. OnAdvanced reads them back only after IDOK, so a cancel
    // changes nothing.
    CAviAdvancedDlg(int openDml, int lagMode) : openDml(openDml), lagMode(lagMode) {}
    int DoModal(HWND parent) override {
        return int(DialogBoxParamA(ProgramModule, MAKEINTRESOURCEA(IDD_AVI_ADVANCED), parent,
                                   CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(this)));
    }
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) override {
        switch (message) {
            case WM_INITDIALOG:
                CheckDlgButton(hwnd, IDC_AVI_OPENDML, openDml ? BST_CHECKED : BST_UNCHECKED);
                for (const char* mode : kLagModes) AddItem(hwnd, IDC_AVI_LAG_MODE, mode);
                SendDlgItemMessageA(hwnd, IDC_AVI_LAG_MODE, CB_SETCURSEL, WPARAM(lagMode), 0);
                return TRUE;
            case WM_COMMAND:
                switch (LOWORD(wParam)) {
                    case IDOK: {
                        openDml = IsDlgButtonChecked(hwnd, IDC_AVI_OPENDML) == BST_CHECKED ? 1 : 0;
                        const int item = SelectedItem(hwnd, IDC_AVI_LAG_MODE);
                        // With no selection the earlier mode stays.
                        if (item >= 0) lagMode = item;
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
    int openDml;
    int lagMode;
};

}  // namespace

// Describes the frames as uncompressed 24-bit pictures. OnInitDialog hands this header to the
// encoder, before a video codec can be chosen.
CAviConvDlg::CAviConvDlg() {
    frameFormat.biSize = sizeof frameFormat;
    frameFormat.biWidth = kAviFrameWidth;
    frameFormat.biHeight = kAviFrameHeight;
    frameFormat.biPlanes = 1;
    frameFormat.biBitCount = 24;
    frameFormat.biCompression = 0;  // BI_RGB
    frameFormat.biSizeImage = kAviFrameBytes;
}

CAviConvDlg::~CAviConvDlg() {
    // The dialog ends only while idle; this is for a process torn down
    // around a running conversion.
    if (thread != nullptr) {
        // The request must come before the wait, or the wait would last for the rest of the
        // conversion. The thread has to be gone before the machine and the encoder are taken down.
        stopRequest = 1;
        WaitForThread();
    }
    conversion.DeleteMachine();
    encoder.Close();
}

int CAviConvDlg::DoModal(HWND parent) {
    return RunPluginDialog(this, IDD_AVI_CONVERT, parent);
}

INT_PTR CAviConvDlg::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return TRUE;
        case WM_TIMER:
            if (wParam == kProgressTimer) OnTimer();
            return TRUE;
        case kFinishedMessage:
            // After a cancel the thread is gone and the message is stale.
            if (thread != nullptr) OnThreadEnded(nullptr);
            return TRUE;
        // lParam points into errorText, a member of this dialog, so the text is still there when
        // the message arrives.
        case kErrorMessage:
            if (thread != nullptr) OnThreadEnded(reinterpret_cast<const char*>(lParam));
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------- set-up

void CAviConvDlg::AddExtraControls() {
    // The dialog-unit rectangle (10, 4, 115, 12) as x, y, width, height.
    RECT unit = {10, 4, 115, 12};
    // MapDialogRect scales left and right horizontally, top and bottom vertically, so a width and
    // a height convert correctly in the last two places. With base units of 8 by 16 the result is
    // x 20, y 8, width 230, height 24.
    MapDialogRect(hWnd, &unit);
    const int x = unit.left, y = unit.top, width = unit.right, height = unit.bottom;
    RECT client;
    // Measured before the window grows, so client.bottom is the old lower edge, and the new rows
    // start just below it.
    GetClientRect(hWnd, &client);
    RECT window;
    GetWindowRect(hWnd, &window);
    // Room for two rows and three gaps: with a gap of 8 and a height of 24 the window grows by 72,
    // of which the last 8 stay free as the bottom margin.
    SetWindowPos(hWnd, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top + 3 * y + 2 * height, SWP_NOMOVE | SWP_NOZORDER);

    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(hWnd, WM_GETFONT, 0, 0));
    auto add = [&](const char* text, int id, DWORD style, int left, int top) {
        // For a child window the menu argument carries the control's id.
        HWND control = CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                                       left, top, width, height, hWnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramModule,
                                       nullptr);
        // A control made by hand starts with the system font, so it is given the dialog's.
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        return control;
    };
    const int row = client.bottom + y;
    add("ACM audio compression", IDC_AVI_ACM, BS_AUTOCHECKBOX, x, row);
    HWND codec = GetDlgItem(hWnd, IDC_AVI_AUDIO_CODEC);
    // A codec button already in the dialog template is moved into the second column and shown;
    // otherwise one is made there.
    if (codec != nullptr) {
        SetWindowPos(codec, nullptr, 2 * x + width, row, width, height, SWP_NOZORDER);
        ShowWindow(codec, SW_SHOW);
    } else {
        codec = add("Select audio codec...", IDC_AVI_AUDIO_CODEC, BS_PUSHBUTTON, 2 * x + width, row);
    }
    EnableWindow(codec, FALSE);
    add("Advanced Options...", IDC_AVI_ADVANCED, BS_PUSHBUTTON, x, row + height + y);
}

void CAviConvDlg::OnInitDialog() {
    AddExtraControls();
    SetDlgItemTextA(hWnd, IDC_AVI_ROM, romPath.c_str());
    moviePath.clear();
    outputPath.clear();
    // The same limit is used when OnStart reads the fields back. It restrains typing only, not
    // text set by the program.
    for (int id : {IDC_AVI_ROM, IDC_AVI_MOVIE, IDC_AVI_OUTPUT})
        SendDlgItemMessageA(hWnd, id, EM_LIMITTEXT, kMaxPathChars, 0);

    for (const char* step : kFrameSteps) AddItem(hWnd, IDC_AVI_FRAME_STEP, step);
    SendDlgItemMessageA(hWnd, IDC_AVI_FRAME_STEP, CB_SETCURSEL, 0, 0);

    // The sound dialog's formats.
    for (const SoundFormat& format : kSoundFormats)
        AddItem(hWnd, IDC_AVI_AUDIO_FORMAT, SoundFormatText(format).c_str());
    // The items stand in the order of kSoundFormats, because ChooseAudioCodec and OnStart use the
    // selected position as an index into that table.
    SendDlgItemMessageA(hWnd, IDC_AVI_AUDIO_FORMAT, CB_SETCURSEL,
                        WPARAM(SoundFormatItem(config.sound.SamplingRate, config.sound.SamplingBits)), 0);

    for (int i = 0; i < kSoundFilterCount; i++) {
        char text[128] = {};
        LoadResString(IDS_SOUND_FILTER_FIRST + i, text, sizeof text);
        AddItem(hWnd, IDC_AVI_SOUND_FILTER, text);
    }
    // Here too the position is the setting itself: OnStart stores it as FilterType.
    SendDlgItemMessageA(hWnd, IDC_AVI_SOUND_FILTER, CB_SETCURSEL, WPARAM(config.sound.FilterType), 0);

    EnableWindow(GetDlgItem(hWnd, IDC_AVI_START), TRUE);
    char title[256] = {};
    GetWindowTextA(hWnd, title, sizeof title);
    // Kept because OnTimer builds the progress caption from it, and the end of a conversion puts
    // it back.
    baseTitle = title;
    encoder.SetVideoFormat(&frameFormat);
    thread = nullptr;
}

// ---------------------------------------------------------------- commands

bool CAviConvDlg::AcmChecked() const { return IsDlgButtonChecked(hWnd, IDC_AVI_ACM) == BST_CHECKED; }

void CAviConvDlg::OnCommand(int id) {
    switch (id) {
        case IDC_AVI_BROWSE_ROM:
        case IDC_AVI_BROWSE_MOVIE:
        case IDC_AVI_BROWSE_OUTPUT:
            OnBrowse(id);
            break;
        case IDC_AVI_START:
            OnStart();
            break;
        case IDC_AVI_VIDEO_CODEC:
            if (encoder.ChooseVideoCompressor(hWnd)) EnableWindow(GetDlgItem(hWnd, IDC_AVI_START), TRUE);
            break;
        case IDC_AVI_ACM:
            // An automatic check box has changed its state before this notification arrives, so
            // AcmChecked gives the new one.
            EnableWindow(GetDlgItem(hWnd, IDC_AVI_AUDIO_CODEC), AcmChecked());
            break;
        case IDC_AVI_AUDIO_CODEC:
            if (AcmChecked()) ChooseAudioCodec(true);
            break;
        case IDC_AVI_ADVANCED:
            OnAdvanced();
            break;
        case IDCANCEL:
            // During a conversion Cancel stops the work and leaves the dialog open; only an idle
            // dialog closes.
            if (thread != nullptr)
                CancelConversion();
            else
                EndDialog(hWnd, IDCANCEL);
            break;
    }
}

void CAviConvDlg::OnBrowse(int id) {
    FileDialogRequest request;
    request.owner = hWnd;
    int edit = IDC_AVI_ROM;
    if (id == IDC_AVI_BROWSE_ROM) {
        request.titleString = IDS_OPEN_ROM_TITLE;
        request.filter = kRomFilter;
        const ConfigPath& p = config.path;
        request.folder = p.RomPathUse ? MakeFullPath(GetProgramFolder(), p.RomPath) : GetProgramFolder();
    } else {
        // The movie folder, made when it is missing, or the program folder.
        request.folder = SettingFolder(FolderSetting::kMovie, GetProgramFolder());
        if (id == IDC_AVI_BROWSE_MOVIE) {
            edit = IDC_AVI_MOVIE;
            request.titleString = IDS_MOVIE_PLAY_TITLE;
            request.filter = kMovieFilter;
            request.defaultExtension = "qmv";
        } else {
            // The audio codec is settled before a file name is asked for. If the user cancels that
            // choice or it fails, the output field stays as it was.
            if (AcmChecked() && !ChooseAudioCodec(false)) return;
            edit = IDC_AVI_OUTPUT;
            request.filter = kAviFilter;
            request.defaultExtension = "avi";
            request.save = true;
        }
    }
    std::string file;
    // Cancelling the file dialog leaves the field unchanged.
    if (AskFileName(request, &file)) SetDlgItemTextA(hWnd, edit, file.c_str());
}

void CAviConvDlg::OnAdvanced() {
    CAviAdvancedDlg advanced(openDml, lagMode);
    if (advanced.DoModal(hWnd) != IDOK) return;
    openDml = advanced.openDml;
    lagMode = advanced.lagMode;
}

// Makes the codec fit the selected export format. The codec button passes true and always gets the
// chooser; the other callers pass false and are asked only when the current codec does not match
// that format. False means that the caller must not go on.
bool CAviConvDlg::ChooseAudioCodec(bool alwaysAsk) {
    const int item = SelectedItem(hWnd, IDC_AVI_AUDIO_FORMAT);
    if (item < 0 || item >= kSoundFormatCount) return false;
    encoder.SetAudioFormat(uint32_t(kSoundFormats[item].rate), uint16_t(kSoundFormats[item].bits), 1);
    if (!alwaysAsk && encoder.Acm().MatchesSource(encoder.PcmFormat())) return true;
    const int result = encoder.Acm().ChooseFormat(hWnd, encoder.PcmFormat());
    if (result == AcmAudioConverter::kOk) return true;
    // A cancel is the user's own choice and gets no message, unlike a refused format.
    if (result != AcmAudioConverter::kCanceled)
        MessageBoxA(hWnd, kAcmRefusedText, kProgramTitle, MB_OK | MB_ICONERROR);
    return false;
}

// The codec button is kept out of kInputControls because it also depends on the ACM check box.
// Cancel is not in the list either, so a running conversion can still be stopped.
void CAviConvDlg::EnableControls(bool flag) {
    for (int id : kInputControls) EnableWindow(GetDlgItem(hWnd, id), flag);
    EnableWindow(GetDlgItem(hWnd, IDC_AVI_AUDIO_CODEC), flag && AcmChecked());
}

// ---------------------------------------------------------------- a conversion

void CAviConvDlg::OnStart() {
    const std::string rom = DialogItemText(hWnd, IDC_AVI_ROM, kMaxPathChars);
    moviePath = DialogItemText(hWnd, IDC_AVI_MOVIE, kMaxPathChars);
    outputPath = DialogItemText(hWnd, IDC_AVI_OUTPUT, kMaxPathChars);
    romPath = rom;
    std::string output;
    // Fills output with the full path that the steps below use. A kSilent result gives up without
    // telling the user anything.
    switch (CheckAviPaths(romPath, moviePath, outputPath, FullPathOf, &output)) {
        case AviPathCheck::kOk:
            break;
        case AviPathCheck::kMissing:
            MessageBoxA(hWnd, kAviMissingPathsText, kProgramTitle, MB_OK | MB_ICONINFORMATION);
            return;
        case AviPathCheck::kNotAvi:
            MessageBoxA(hWnd, kAviNotAviText, kProgramTitle, MB_OK | MB_ICONINFORMATION);
            return;
        case AviPathCheck::kSilent:
            return;
    }
    if (AcmChecked() && !ChooseAudioCodec(false)) return;
    if (GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES &&
        MessageBoxA(hWnd, kReplaceText, kProgramTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // Turns the position into a step, 0 to 1 and 5 to 6. No selection gives -1 + 1 = 0, which the
    // next line corrects to 1.
    frameStep = SelectedItem(hWnd, IDC_AVI_FRAME_STEP) + 1;
    if (frameStep < 1 || frameStep > kAviFrameSteps) frameStep = 1;
    int formatItem = SelectedItem(hWnd, IDC_AVI_AUDIO_FORMAT);
    if (formatItem < 0 || formatItem >= kSoundFormatCount) formatItem = 0;
    rate = kSoundFormats[formatItem].rate;
    bits = kSoundFormats[formatItem].bits;
    // The conversion's machine takes its sound from the settings; the main
    // window puts its own back after an in-process conversion.
    config.sound.SamplingRate = rate;
    config.sound.SamplingBits = bits;
    const int filter = SelectedItem(hWnd, IDC_AVI_SOUND_FILTER);
    if (filter >= 0) config.sound.FilterType = filter;
    // Needed even after ChooseAudioCodec, which is skipped when ACM is off.
    encoder.SetAudioFormat(uint32_t(rate), uint16_t(bits), 1);

    const char* error = nullptr;
    // Failures in this block are thrown as message texts and meet in one clean-up below. Creating
    // the thread comes last, so no thread exists when that clean-up runs.
    try {
        conversion.StartMachine(romPath.c_str(), moviePath.c_str());
        // The rate is a fraction over 10000, which keeps digits that whole frames per second would
        // lose. At 60 frames per second, step 2 gives 300000 / 10000 = 30; at 50, step 3 gives
        // 166666 / 10000 = 16.6666.
        encoder.SetVideoRate(10000, uint32_t(conversion.FramesPerSecond()) * 10000u / uint32_t(frameStep));
        const int opened = conversion.OpenOutput(encoder, output, openDml != 0, AcmChecked(), lagMode);
        if (opened != AviEncoder::kOk) throw AviOpenErrorText(opened);
        DWORD id = 0;
        // Suspended, so that the colour tables, the frame counter and the stop flag are set before
        // the worker reads them.
        thread = CreateThread(nullptr, 0, ConversionThread, this, CREATE_SUSPENDED, &id);
        if (thread == nullptr) throw kThreadFailedText;
    } catch (const char* text) {
        error = text != nullptr ? text : GetMessageText(kMsgUnexpectedError);
    } catch (...) {
        error = GetMessageText(kMsgUnexpectedError);
    }
    if (error != nullptr) {
        conversion.DiscardOutput(encoder);
        conversion.DeleteMachine();
        ShowMessageBox(hWnd, error, kResultCaption, MB_OK | MB_ICONERROR);
        return;
    }

    EnableControls(false);
    static_assert(sizeof(RGBQUAD) == 4, "a colour entry is four bytes");
    directDraw.GetColorTables(reinterpret_cast<RGBQUAD*>(colourTables.quad));
    conversion.framesDone = -1;
    SetTimer(hWnd, kProgressTimer, 500, nullptr);
    // A failed conversion leaves this flag at 1. Without the reset the next one would start with a
    // stop already requested.
    stopRequest = 0;
    ResumeThread(thread);
}

// Runs on the worker thread and touches the dialog's window only through PostMessageA. A sent
// message would deadlock, because the dialog's thread may be blocked in WaitForThread at that
// moment.
DWORD WINAPI CAviConvDlg::ConversionThread(void* self) {
    CAviConvDlg& dlg = *static_cast<CAviConvDlg*>(self);
    const uint32_t now = timeGetTime();
    dlg.startTime = now;
    dlg.endTime = now;
    std::string error;
    const AviConversion::End end = dlg.conversion.Run(dlg.encoder, dlg.colourTables, dlg.frameStep,
                                                      dlg.rate, dlg.bits, dlg.stopRequest, &error);
    // An end that is neither finished nor failed posts nothing: whoever set the stop flag is
    // waiting for the thread and cleans up itself.
    if (end == AviConversion::End::kFinished) {
        dlg.endTime = timeGetTime();
        PostMessageA(dlg.hWnd, kFinishedMessage, 0, 0);
    } else if (end == AviConversion::End::kFailed) {
        // Copied into the member because the local string dies with this function, before the
        // dialog reads the posted pointer.
        dlg.errorText = error;
        dlg.stopRequest = 1;
        PostMessageA(dlg.hWnd, kErrorMessage, 0, reinterpret_cast<LPARAM>(dlg.errorText.c_str()));
    }
    return 0;
}

void CAviConvDlg::OnTimer() {
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x00000100 is 0x200, or 512 ms.
    const std::string caption = AviProgressCaption(baseTitle, conversion.framesDone,
                                                   conversion.TotalFrames(), timeGetTime() - startTime);
    SetWindowTextA(hWnd, caption.c_str());
}

// Blocks the dialog until the worker has returned. Clearing the handle marks the dialog as idle,
// which makes DialogProc ignore a late end message.
void CAviConvDlg::WaitForThread() {
    if (thread == nullptr) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

void CAviConvDlg::CancelConversion() {
    KillTimer(hWnd, kProgressTimer);
    // The order matters: ask for the stop, wait, and only then clear the flag and release what the
    // worker was using. Clearing it earlier could let the worker run on.
    stopRequest = 1;
    WaitForThread();
    stopRequest = 0;
    conversion.DeleteMachine();
    encoder.Close();
    SetWindowTextA(hWnd, baseTitle.c_str());
    EnableControls(true);
}

// A null text means success. The worker has posted its message but may not have returned yet, so
// the wait comes before the encoder and the machine are released. The result box comes last, when
// the dialog is ready for another conversion.
void CAviConvDlg::OnThreadEnded(const char* text) {
    KillTimer(hWnd, kProgressTimer);
    WaitForThread();
    SetWindowTextA(hWnd, baseTitle.c_str());
    encoder.Close();
    conversion.DeleteMachine();
    EnableControls(true);
    if (text == nullptr)
        MessageBoxA(hWnd, AviFinishedText(endTime - startTime).c_str(), kResultCaption, MB_OK | MB_ICONINFORMATION);
    else
        ShowMessageBox(hWnd, text, kResultCaption, MB_OK | MB_ICONERROR);
}

int RunAviConvertDialog(HWND owner, const std::string& romPath) {
    try {
        CAviConvDlg dialog;
        // Cuts the path to 259 characters, leaving room for the terminator in a MAX_PATH buffer.
        dialog.romPath = romPath.substr(0, MAX_PATH - 1);
        return dialog.DoModal(owner);
    } catch (const char* text) {
        ShowMessageBox(owner, text, kResultCaption, MB_OK | MB_ICONERROR);
    }
    // Reached only after a thrown text has been shown; the caller sees the same result as for a
    // cancelled dialog.
    return IDCANCEL;
}
