/*
 * Adapts the emulation thread's small interfaces to the program's DirectX objects, netplay session
 * and direct link. Host() gathers the adapters into the table of pointers that the thread calls
 * through. Most methods forward one call and convert only types or result codes; the input, error
 * and stop-request methods also decide where a call goes.
 */
#include "shell/emulation_host_win.h"

#include "base/wnd_win.h"
#include "media/ddraw_win.h"
#include "media/dinput_win.h"
#include "media/dsound_win.h"
#include "media/wave_writer.h"
#include "core/nes.h"
#include "core/rom.h"
#include "netplay/net_socket.h"
#include "netplay/netplay_session.h"
#include "netplay/netplay_status.h"
#include "shell/menu_commands.h"
#include "shell/emulation_thread.h"
#include "shell/main_frame_win.h"

// Keeps references, so all four objects must outlive this one. The renderer gets the flag's
// address and therefore sees later changes to it.
WindowsEmulationHost::WindowsEmulationHost(CDirectDraw& video, CDirectInput& input,
                                           CDirectSound& sound, WaveWriter& recorder)
    : video_(video), input_(input), sound_(sound), recorder_(recorder) {
  video.chatTyping = &ChatTypingFlag;
}

// The result points into this object, which must outlive any thread using it.
EmulationHost WindowsEmulationHost::Host() {
  EmulationHost host;
  host.video = &video_;
  host.input = &input_;
  host.sound = &sound_;
  host.recorder = &recorder_;
  host.window = &poster_;
  host.link = &link_;
  // The clock is the system's (timeGetTime, Sleep); the shortcut keys are
  // bound by the main window.
  return host;
}

// Read anew on each call, so the thread's HandBuffers picks up the renderer's current pointer.
uint8_t* WindowsEmulationHost::Video::ScreenBuffer() { return dd_.screenBuffer; }
uint8_t* WindowsEmulationHost::Video::LineAttributes() { return dd_.lineAttributes; }
void WindowsEmulationHost::Video::Render() { dd_.Render(); }
void WindowsEmulationHost::Video::Present() { dd_.Present(); }
void WindowsEmulationHost::Video::SetInfoText(const char* text) { dd_.SetInfoText(text); }
void WindowsEmulationHost::Video::SetDiskLamp(bool on) { dd_.diskLamp = on ? 1 : 0; }
void WindowsEmulationHost::Video::ShowMessage(const char* text) { dd_.ShowMessage(text); }
void WindowsEmulationHost::Video::SetChatText(const char* text) { dd_.SetChatText(text, 0); }
int WindowsEmulationHost::Video::SetDialogMode(int on) { return dd_.SetDialogMode(on) ? 1 : 0; }
bool WindowsEmulationHost::Video::ZapperMode() { return dd_.zapperMode != 0; }
void WindowsEmulationHost::Video::AimZapperFromMouse(int* x, int* y) {
  dd_.AimZapperFromMouse(x, y);
}

// The game runs on while another window of the program has the keyboard
// (the "Background" setting): it sees no key then.
void WindowsEmulationHost::Input::Poll() {
  if (!di_.PollForMainWindow(MainWindowHandle)) di_.ClearKeyboard();
}
bool WindowsEmulationHost::Input::PollWhilePaused() {
  // Leaves the table alone on false, unlike Poll, since a key-binding dialog may be reading it.
  // The thread then skips the shortcut keys too.
  return di_.PollForMainWindow(MainWindowHandle);
}

void WindowsEmulationHost::Sound::StartStream() { ds_.StartStream(); }
void WindowsEmulationHost::Sound::PauseStream() { ds_.PauseStream(); }
void WindowsEmulationHost::Sound::ResumeStream() { ds_.ResumeStream(); }
void WindowsEmulationHost::Sound::StopStream() { ds_.StopStream(); }
void WindowsEmulationHost::Sound::GetStreamFormat(int* rate, int* bits) {
  // Both pointers are dereferenced here, so neither may be null.
  ds_.GetStreamFormat(*rate, *bits);
}
int WindowsEmulationHost::Sound::FillStreamBlock(SampleRenderer render, void* context,
                                                 WaveWriter* recorder) {
  // The emulation thread passes a null recorder, because RecordFrameSound writes each frame's
  // samples to the file itself.
  return ds_.StreamBlock(render, context, recorder);
}

// Posting returns at once and carries only the pointer, so the text must stay unchanged until the
// window reads it. The thread passes its own member buffer and then pauses itself. Without a
// window the callback runs directly on the calling thread.
void WindowsEmulationHost::Poster::PostFatalError(void* window, const char* text) {
  if (window)
    PostMessageA(static_cast<HWND>(window), MainFrameMessage::FatalError, 0,
                 reinterpret_cast<LPARAM>(text));
  else if (callback)
    callback(text);
}

void WindowsEmulationHost::PostChatLinesReady(void* window, int wParam) {
  if (window)
    PostMessageA(static_cast<HWND>(window), MainFrameMessage::ChatLinesReady,
                 static_cast<WPARAM>(wParam), 0);
}

void WindowsEmulationHost::Poster::PostChatLinesReady(void* window, int wParam) {
  // The class name is needed: unqualified, the call would find this method again and recurse
  // without end.
  WindowsEmulationHost::PostChatLinesReady(window, wParam);
}

int WindowsEmulationHost::Link::NetplayState() { return netplaySession.netplayState.load(); }
bool WindowsEmulationHost::Link::IsLinkBusy() { return netSocket.IsNetplayActive(); }
bool WindowsEmulationHost::Link::HandshakeCompleted() {
  return netplaySession.workerResult.load() == 1;
}
// Raises both requests because the thread may be blocked in either kind of exchange. Nothing waits
// here; EmulationThread::Stop raises them before it joins the thread.
void WindowsEmulationHost::Link::RaiseStopRequest() {
  netplaySession.RaiseStopRequest();
  netSocket.stopRequest.store(1);
}
void WindowsEmulationHost::Link::CloseDirectLink() { netSocket.Close(); }
void WindowsEmulationHost::Link::PushDisplayLine(const char* text) {
  netplaySession.PushDisplayLine(text ? text : "");
}
void WindowsEmulationHost::Link::ClearDisplay() { netplaySession.ClearDisplay(); }
int WindowsEmulationHost::Link::DirectLinkSynchronize() { return netSocket.Synchronize(); }
int WindowsEmulationHost::Link::DirectLinkExchange(uint8_t local[8], uint8_t peer[8]) {
  return netSocket.ExchangeInput(local, peer);
}
// A zero result becomes false, on which RunPass ends the direct-link game.
bool WindowsEmulationHost::Link::DirectLinkReceive() { return netSocket.Receive() != 0; }
int WindowsEmulationHost::Link::DirectLinkSyncState() { return netSocket.GetSyncState(); }
bool WindowsEmulationHost::Link::DirectLinkHost() { return netSocket.IsHost(); }
std::string WindowsEmulationHost::Link::NetStateFile(NES& machine) {
  // Without a ROM the name is empty, and DirectLinkStep then skips net state saves and loads.
  if (machine.rom == nullptr) return std::string();
  // The leading :: selects the free function instead of this method.
  return ::NetStateFile(machine.rom->folder, machine.rom->baseName);
}
void WindowsEmulationHost::Link::TakeFrameChat(std::vector<std::string>& lines) {
  netplaySession.TakeFrameChat(lines);
}
