// The two small windows that feed the running machine: the barcode window
// (modeless, plug-in template 480), whose digits go to the game's barcode
// reader through the emulation thread, and the VS System DIP-switch dialog
// (modal, template 481), one drop-down list per switch group, which writes
// the chosen switch byte into the paused machine.
#pragma once
#include <windows.h>

#include <vector>

#include "base/wnd_win.h"
#include "ui/barcode_dip.h"

class NES;

class CDatachBarcodeDlg : public CWnd {
  public:
    ~CDatachBarcodeDlg() override;
    int Create(HWND parent) override;
    // Stores the window's place, leaves the modeless list, destroys it.
    void Destroy() override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void Send();
};

class CDipSwitchDlg : public CWnd {
  public:
    explicit CDipSwitchDlg(NES* machine) : machine_(machine) {}
    int DoModal(HWND parent) override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void Fill();
    void Store();

    NES* machine_;
    std::vector<DipGroup> groups_;
};
