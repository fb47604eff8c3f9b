// The memory view: a tool window of the program's window class that shows
// the CPU address space as a hex dump, refreshed every 50 ms while a game
// runs, and lets the user overwrite bytes by typing hex digits. It reads and
// writes the memory behind the CPU's eight page pointers directly, without
// bus effects, and without pausing the game. The main window keeps one for
// the whole run; closing the window keeps the object.
#pragma once
#include <windows.h>

#include "base/wnd_win.h"
#include "ui/memory_view.h"

class CMemoryView : public CWnd {
  public:
    CMemoryView() = default;
    ~CMemoryView() override;

    // Makes the font (Shift-JIS, else ANSI; 0 when neither can be made) and
    // the window, titled "MemoryView".
    int Create(HWND parent) override;
    // Stores the window's place and destroys it, then deletes the font.
    void Destroy() override;
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Paints the header, the rows and the cursor.
    void Draw(HDC dc);
    // The navigation keys; every key counts as handled.
    bool OnKeyDown(int key);

    const MemoryViewModel& model() const { return model_; }

  private:
    void OnCreate();
    void UpdateScrollBar();
    void OnVScroll(int request, int position);

    HFONT font_ = nullptr;
    bool shiftJisFont_ = false;
    MemoryViewModel model_;
};
