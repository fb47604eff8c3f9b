// The About box (plug-in template 200): the program's icon, its version
// text, and two links, to the program's web page and a mail to its author.
#pragma once
#include <windows.h>

#include <string>

#include "base/wnd_win.h"

// A static control turned into a link: underlined blue text, a hand cursor
// over the text, and a click opens the target through the shell. The link
// object is found from the control through a window property (the control's
// user data belongs to the window framework).
class HyperLink {
  public:
    HyperLink() = default;
    ~HyperLink() { Detach(); }
    HyperLink(const HyperLink&) = delete;
    HyperLink& operator=(const HyperLink&) = delete;

    // `text` (or, when null, the control's own text) is shown; `target`
    // defaults to the text. 1, or 0 when the link is attached already.
    int Attach(HWND control, const char* text, const char* target);
    // Gives the control back its own procedure and frees the font.
    void Detach();

    const std::string& Target() const { return target_; }

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool OverText(LPARAM point) const;

    HWND control_ = nullptr;
    HFONT font_ = nullptr;
    HCURSOR cursor_ = nullptr;
    WNDPROC previous_ = nullptr;
    RECT textRect_ = {};
    std::string text_;
    std::string target_;
};

// "Quenatrix-T 0.97.1a".
std::string AboutVersionText();

class CAboutDlg : public CWnd {
  public:
    ~CAboutDlg() override;
    int DoModal(HWND parent) override;
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    static const char kWebAddress[];
    static const char kMailAddress[];

  private:
    HyperLink web_;
    HyperLink mail_;
};
