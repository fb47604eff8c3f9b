// The cheat search window: a modeless dialog (plug-in template 600) that
// narrows candidate addresses of the game's RAM and cartridge RAM over
// snapshots, writes values into memory and turns a found address into a
// cheat code. The main window keeps one for the whole run and creates its
// window on the first search command; closing it only hides it. While it is
// the active window the game is paused.
#pragma once
#include <windows.h>

#include <cstdint>

#include "base/wnd_win.h"
#include "ui/cheat_search.h"

class NES;

class CSearchDlg : public CWnd {
  public:
    // `machine` is the main window's machine field, read when the window is
    // made and on every command.
    explicit CSearchDlg(NES* const& machine);
    ~CSearchDlg() override;

    int Create(HWND parent) override;
    // Stores the window's place, leaves the modeless list, destroys it.
    void Destroy() override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void OnInitDialog();
    void OnCommand(int id, int notification);
    void OnActivate(bool active);
    void OnContextMenu(int x, int y);
    void OnNotify(const NMHDR* header);
    void Refresh();
    void AddAsCheat();
    SearchRegions Regions() const;
    HWND List() const;

    NES* const& machine_;
    HMENU menu_ = nullptr;
    HMENU popup_ = nullptr;
    bool editOpen_ = false;
    uint16_t chosenAddress_ = 0;
    // The pause this window took when it became active, given back when it
    // stops being active or goes away.
    bool pausedWhileActive_ = false;
    CheatSearch search_;
};
