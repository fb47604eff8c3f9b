// The movie-to-AVI conversion dialog: the user names a ROM, a movie of it and
// an output file and chooses the frame step, the sound format and filter and
// the codecs; a worker thread then plays the movie in a machine of its own
// and feeds the encoder (ui/avi_conversion.h), with the progress in the
// caption. Modal, from the plug-in's template 230 and the program's own 814.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "base/wnd_win.h"
#include "media/avi_encoder.h"
#include "ui/avi_conversion.h"

class CAviConvDlg : public CWnd {
  public:
    // What the conversion thread posts to the dialog.
    static constexpr UINT kFinishedMessage = WM_APP + 0x64;
    static constexpr UINT kErrorMessage = WM_APP + 0x65;  // lParam: the text
    static constexpr UINT_PTR kProgressTimer = 0x1234;

    // Throws message 7 when the buffers cannot be had.
    CAviConvDlg();
    ~CAviConvDlg() override;
    // Modal over the parent (or none); IDCANCEL.
    int DoModal(HWND parent) override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Set by the owner before DoModal.
    std::string romPath;

  private:
    void OnInitDialog();
    void AddExtraControls();
    void OnCommand(int id);
    void OnBrowse(int id);
    void OnAdvanced();
    void OnStart();
    bool ChooseAudioCodec(bool alwaysAsk);
    void EnableControls(bool flag);
    void OnTimer();
    // The thread has ended by itself: its clean-up, then the box.
    void OnThreadEnded(const char* text);
    // Cancel while converting.
    void CancelConversion();
    void WaitForThread();
    bool AcmChecked() const;
    static DWORD WINAPI ConversionThread(void* self);

    AviEncoder encoder;
    AviConversion conversion;
    int openDml = 1;
    int lagMode = 0;
    int frameStep = 1;
    int rate = 44100;
    int bits = 16;
    std::atomic<uint32_t> startTime{0};
    std::atomic<uint32_t> endTime{0};
    BitmapInfoHeader frameFormat = {};
    AviColourTables colourTables = {};
    std::string baseTitle;
    std::string moviePath;
    std::string outputPath;
    std::atomic<int> stopRequest{0};
    HANDLE thread = nullptr;
    std::string errorText;  // written by the thread before it posts
};

// Runs the conversion dialog over the owner (or none) with the ROM path set;
// its end code. A dialog that cannot be built shows why.
int RunAviConvertDialog(HWND owner, const std::string& romPath);
