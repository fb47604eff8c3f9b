// The program's window framework: CWnd is the base of every window and dialog
// class. One shared dialog procedure and one shared window procedure route
// each message to the object that owns the window, found in the window's user
// data (GWLP_USERDATA). That slot therefore holds a CWnd pointer or 0 for
// every window of the program; nothing else may store anything there.
#pragma once
#include <windows.h>

class CWnd {
 public:
  CWnd();
  // Destroys no window: derived classes destroy their own.
  virtual ~CWnd();

  // The virtual operations, in this order.
  // Creates a modeless window or dialog; nonzero on success. Default: 0.
  virtual int Create(HWND parent);
  // Destroys the modeless window. Default: nothing.
  virtual void Destroy();
  // Runs a modal dialog and returns its end code. Default: 0.
  virtual int DoModal(HWND parent);
  // Nonzero when the object took the message. Default: 0.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Default: DefWindowProcA.
  virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Default: FALSE for every message. A handle-sized result, so that
  // messages answering with a handle (WM_CTLCOLOR*) work on 64 bits.
  virtual INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  // The dialog procedure of every dialog: pass the object as the creation
  // parameter of DialogBoxParamA / CreateDialogParamA. At WM_INITDIALOG it
  // stores the object (unless the user data already holds one), sets its
  // handle and centres the dialog over its parent.
  static INT_PTR CALLBACK SharedDialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam);
  // The window procedure of every window class: pass the object as the
  // creation parameter of CreateWindowExA. Messages before WM_CREATE go to
  // DefWindowProcA.
  static LRESULT CALLBACK SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam);

  // The object stored in a window's user data, or 0.
  static CWnd* FromHandle(HWND hwnd);

  HWND hWnd;       // 0 until the window exists
  UINT_PTR extra;  // free for the derived class (the main window keeps its menu here)
};

// The open modeless dialogs, so that the message loop gives them their
// keyboard navigation. User-interface thread only.
class ModelessList {
 public:
  // Appends the dialog (called from its Create).
  static void Add(CWnd* dialog);
  // Unlinks the first entry holding the dialog; nothing when it is not listed.
  static void Remove(CWnd* dialog);
  // Offers the message to each listed dialog in order (IsDialogMessageA);
  // 1 when one took it, else 0.
  static int OfferMessage(MSG* msg);
  static int Count();
};

// The main window, once it exists. The message-filter hook does not look past it.
extern HWND MainWindowHandle;

// Moves a top-level window (not a child) inside the work area of the screen
// it is nearest to, as little as it takes. Every dialog of the shared dialog
// procedure gets this after its WM_INITDIALOG.
void PlaceInWorkArea(HWND window);

// While nonzero (the main window sets it around the controller and shortcut
// dialogs) the message-filter hook offers keyboard messages inside dialog
// boxes to CWnd::PreTranslateMessage of the target window and of each parent
// up to the main window, and swallows a message that one of them takes.
extern int MessageFilterEnabled;

// Installs the hook for the calling (user-interface) thread, before the
// message loop; removes it after the loop. Removing without a hook does nothing.
void InstallMessageFilterHook();
void RemoveMessageFilterHook();
bool IsMessageFilterHookInstalled();
LRESULT CALLBACK MessageFilterHookProc(int code, WPARAM wParam, LPARAM lParam);
