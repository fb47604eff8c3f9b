// The cheat list dialog and its two helpers: editing one code and typing a
// code in. All three are modal, from the language plug-in's templates. The
// main window runs the cheat list only while its game is paused, so the
// dialog changes the machine's list directly; Cancel puts back the list it
// found.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "base/wnd_win.h"
#include "core/cheat_code.h"

class NES;

// Edits one code: its value (in the radix), length, type and comment. The
// caller fills `code` and `radix` and reads both back after IDOK.
class CCheatCodeEditDlg : public CWnd {
  public:
    CCheatCodeEditDlg() = default;
    ~CCheatCodeEditDlg() override = default;
    int DoModal(HWND parent) override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    CheatCode code;
    int radix = 16;  // 10 or 16
};

// Takes a code typed as text, and its comment.
class CCheatCodeInputDlg : public CWnd {
  public:
    CCheatCodeInputDlg() = default;
    ~CCheatCodeInputDlg() override = default;
    int DoModal(HWND parent) override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    std::string codeText;
    std::string comment;
};

class CCheatCodeDlg : public CWnd {
  public:
    // The machine whose list the dialog shows and changes; its game is
    // paused while the dialog runs.
    explicit CCheatCodeDlg(NES* machine);
    ~CCheatCodeDlg() override;
    // IDOK keeps the changes, IDCANCEL restores the list.
    int DoModal(HWND parent) override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(int id);
    void OnNotify(const NMHDR* header);
    void Refresh();
    // The row's state moves to the next one, and the code's flags with it.
    void CycleState(int row);
    int FirstSelected() const;
    HWND List() const;
    // The cheat file of the game in the cheat folder (or beside the game).
    std::string DefaultFile() const;
    bool AskFile(bool save, std::string* file);
    void OnLoad();
    void OnSave();
    void OnTypeIn();
    void OnEdit();
    void OnDelete();
    void OnCancel();

    NES* nes_;
    HIMAGELIST images_ = nullptr;
    UINT_PTR timer_ = 0;
    // The machine's list as it was when the dialog opened.
    std::vector<CheatCode> working_;
};

// Runs the cheat list over the owner for the machine; the end code.
int RunCheatListDialog(HWND owner, NES* machine);
