// The emulation thread's parts bound to the program's DirectX objects: the
// renderer, the input object, the sound object and the WAV recorder, with
// messages posted to the main window, and its link port bound to the
// program's netplay session and direct link. The main window builds one before the
// first game starts:
//   static WindowsEmulationHost host(directDraw, directInput, directSound, waveWriter);
//   emulationThread.SetHost(host.Host());
#pragma once
#include <windows.h>

#include "shell/emulation_host.h"
#include "shell/session_link.h"

class CDirectDraw;
class CDirectInput;
class CDirectSound;
class WaveWriter;

class WindowsEmulationHost {
 public:
  // Also hands the renderer the chat-typing flag it reads.
  WindowsEmulationHost(CDirectDraw& video, CDirectInput& input, CDirectSound& sound,
                       WaveWriter& recorder);
  WindowsEmulationHost(const WindowsEmulationHost&) = delete;
  WindowsEmulationHost& operator=(const WindowsEmulationHost&) = delete;

  EmulationHost Host();

  // Posts ChatLinesReady to a window (the session's notice, too); nothing
  // without a window.
  static void PostChatLinesReady(void* window, int wParam);

  // Where a fatal error goes when the thread was started without a main
  // window (tools, tests); null drops it.
  using ErrorCallback = void (*)(const char* text);
  void SetErrorCallback(ErrorCallback callback) { poster_.callback = callback; }

  // A test tool: netplay games (own or Kaillera) log their confirmed
  // frames to this file (see SessionLink::SetFrameLogPath); empty logs
  // nothing.
  void SetNetplayFrameLog(const std::string& path) { link_.SetFrameLogPath(path); }

 private:
  class Video final : public FrameSink {
   public:
    explicit Video(CDirectDraw& dd) : dd_(dd) {}
    uint8_t* ScreenBuffer() override;
    uint8_t* LineAttributes() override;
    void Render() override;
    void Present() override;
    void SetInfoText(const char* text) override;
    void SetDiskLamp(bool on) override;
    void ShowMessage(const char* text) override;
    void SetChatText(const char* text) override;
    int SetDialogMode(int on) override;
    bool ZapperMode() override;
    void AimZapperFromMouse(int* x, int* y) override;

   private:
    CDirectDraw& dd_;
  };

  class Input final : public InputSource {
   public:
    explicit Input(CDirectInput& di) : di_(di) {}
    void Poll() override;
    bool PollWhilePaused() override;

   private:
    CDirectInput& di_;
  };

  class Sound final : public SoundSink {
   public:
    explicit Sound(CDirectSound& ds) : ds_(ds) {}
    void StartStream() override;
    void PauseStream() override;
    void ResumeStream() override;
    void StopStream() override;
    void GetStreamFormat(int* rate, int* bits) override;
    int FillStreamBlock(SampleRenderer render, void* context, WaveWriter* recorder) override;

   private:
    CDirectSound& ds_;
  };

  class Poster final : public MainWindowPort {
   public:
    void PostFatalError(void* window, const char* text) override;
    void PostChatLinesReady(void* window, int wParam) override;
    ErrorCallback callback = nullptr;
  };

  Video video_;
  Input input_;
  Sound sound_;
  Poster poster_;
  SessionLink link_;
  WaveWriter& recorder_;
};
