// The palette editor: a modeless dialog (plug-in template 320) that edits
// the renderer's 64-colour palette live. It shows the colours as a grid and
// the game's background and sprite palettes as two rows, and can undo the
// last change, go back to the palette it opened with, and load and save
// ".pal" files. The main window keeps one for the whole run.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/wnd_win.h"
#include "ui/palette_edit.h"

class CPaletteEdit : public CWnd {
  public:
    CPaletteEdit() = default;
    ~CPaletteEdit() override;

    int Create(HWND parent) override;
    // Stores the dialog's place, leaves the modeless list and destroys it.
    void Destroy() override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Shows the selection and hands the working palette to the renderer.
    void Apply();
    void Paint();

    const PaletteEditModel& model() const { return model_; }

  private:
    void OnInitDialog();
    void OnEditChanged(EditComponent component);
    void OnClick(int x, int y, bool right);
    bool AskPaletteFile(bool save, std::string* file);
    void OnLoad();
    void OnSave();
    // The renderer takes the working palette; a paused picture is drawn again.
    void GiveToRenderer();
    void TakeFromRenderer();

    PaletteEditModel model_;
    uint8_t bgSnapshot_[16] = {};
    uint8_t spSnapshot_[16] = {};
};
