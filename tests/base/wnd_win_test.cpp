// The window framework under wine: the shared procedures, the modeless list
// in a message loop, and the message-filter hook inside modal dialogs.
#include "base/wnd_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The first two name dialog templates in the test program's own resources, the other two the edit
// controls in them. The Tab tests need kEdit2 to follow kEdit1 in the tab order.
constexpr int kModalDialog = 100;
constexpr int kModelessDialog = 101;
constexpr int kEdit1 = 1001;
constexpr int kEdit2 = 1002;

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// Handles every message still queued for this thread, the way the program's
// message loop does.
void PumpMessages() {
  MSG msg;
  // Peeking returns as soon as the queue is empty, where GetMessage would block the test.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message taken by a listed dialog has been handled already; dispatching it as well would
    // deliver it twice.
    if (ModelessList::OfferMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Records the messages it is handed.
class Recorder : public CWnd {
 public:
  // Notes the message before the base class handles it, so the order in the list is the order of
  // arrival. The handle is copied during WM_CREATE because a check after creation could not tell
  // when it was set.
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    if (message == WM_CREATE) handleAtCreate = hWnd;
    return CWnd::WindowProc(hwnd, message, wParam, lParam);
  }
  // TRUE for WM_INITDIALOG lets the system choose the focus; FALSE leaves every other message to
  // the dialog manager.
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    if (message == WM_INITDIALOG) {
      handleAtCreate = hWnd;
      return TRUE;
    }
    return FALSE;
  }
  bool Received(UINT message) const {
    for (UINT m : messages) {
      if (m == message) return true;
    }
    return false;
  }
  std::vector<UINT> messages;
  HWND handleAtCreate = nullptr;
};

const char kWindowClass[] = "QxWndTestClass";

void RegisterTestClass() {
  // Registering the same class name twice in a process fails, so later calls return early. A
  // failed ASSERT leaves this function before the flag is set, and the next call tries again.
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CWnd::SharedWindowProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  ASSERT_NE(RegisterClassA(&wc), 0);
  registered = true;
}

HWND CreateTestWindow(CWnd* object, int x = 0, int y = 0, int w = 300, int h = 200) {
  RegisterTestClass();
  // The object travels as the creation parameter, which the window receives in its CREATESTRUCT. A
  // null object gives a window that belongs to no CWnd.
  return CreateWindowExA(0, kWindowClass, "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, x, y, w, h,
                         nullptr, nullptr, Instance(), object);
}

// A CBT hook that gives the next window created on this thread a preset user
// data value.
struct CreationTweak {
  LONG_PTR userData = 0;
};
// A hook procedure receives no context pointer of its own, so the tweak and the hook handle have
// to be globals.
CreationTweak* currentTweak = nullptr;
HHOOK cbtHook = nullptr;

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  // This code arrives before the new window is sent WM_NCCREATE, so the user data is in place
  // before the shared procedures see any message.
  if (code == HCBT_CREATEWND && currentTweak != nullptr) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, currentTweak->userData);
    currentTweak = nullptr;  // only the first window (the dialog, not its controls)
  }
  return CallNextHookEx(cbtHook, code, wParam, lParam);
}

// Keeps its own copy of the tweak, so the global pointer stays valid after a temporary argument is
// gone. The window must be created while the object lives, and two must not overlap, as both would
// use the same globals.
class TweakNextWindow {
 public:
  explicit TweakNextWindow(const CreationTweak& tweak) : tweak_(tweak) {
    currentTweak = &tweak_;
    cbtHook = SetWindowsHookExA(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  }
  ~TweakNextWindow() {
    UnhookWindowsHookEx(cbtHook);
    currentTweak = nullptr;
  }

 private:
  CreationTweak tweak_;
};

TEST(SharedWindowProcTest, TheObjectGetsItsMessagesFromCreateOn) {
  Recorder object;
  HWND hwnd = CreateTestWindow(&object);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(object.hWnd, hwnd);
  EXPECT_EQ(object.handleAtCreate, hwnd) << "the handle is set before WM_CREATE is handled";
  EXPECT_EQ(CWnd::FromHandle(hwnd), &object);
  ASSERT_FALSE(object.messages.empty());
  EXPECT_EQ(object.messages.front(), static_cast<UINT>(WM_CREATE))
      << "messages before WM_CREATE go to DefWindowProcA";
  EXPECT_FALSE(object.Received(WM_NCCREATE));

  SendMessageA(hwnd, WM_APP + 7, 0, 0);
  EXPECT_EQ(object.messages.back(), static_cast<UINT>(WM_APP + 7));
  // Both messages are sent before DestroyWindow returns, so they can be checked without pumping.
  // Receiving WM_NCDESTROY shows that the object stays attached to the very end.
  DestroyWindow(hwnd);
  EXPECT_TRUE(object.Received(WM_DESTROY));
  EXPECT_TRUE(object.Received(WM_NCDESTROY));
}

TEST(SharedWindowProcTest, WithoutAnObjectEverythingGoesToDefWindowProc) {
  HWND hwnd = CreateTestWindow(nullptr);
  ASSERT_NE(hwnd, nullptr) << "DefWindowProcA lets the window be created";
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
  EXPECT_TRUE(SetWindowTextA(hwnd, "plain"));
  char text[16] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  EXPECT_STREQ(text, "plain");
  DestroyWindow(hwnd);

  CWnd base;  // the default window procedure is DefWindowProcA as well
  hwnd = CreateTestWindow(&base);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(base.hWnd, hwnd);
  EXPECT_TRUE(SetWindowTextA(hwnd, "base"));
  DestroyWindow(hwnd);
}

TEST(SharedWindowProcTest, UserDataSetBeforeCreateIsKept) {
  Recorder preset, passed;
  HWND hwnd;
  {
    // Two objects compete for the window: the user data names one, the creation parameter the
    // other. The user data wins, and the passed object gets neither a message nor the handle.
    TweakNextWindow tweak({reinterpret_cast<LONG_PTR>(&preset)});
    hwnd = CreateTestWindow(&passed);
  }
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(CWnd::FromHandle(hwnd), &preset);
  EXPECT_TRUE(preset.Received(WM_CREATE));
  EXPECT_TRUE(passed.messages.empty());
  EXPECT_EQ(passed.hWnd, nullptr);
  DestroyWindow(hwnd);
}

TEST(SharedDialogProcTest, TheObjectGetsInitDialogWithItsHandleSet) {
  Recorder object;
  HWND dlg = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kModelessDialog), nullptr,
                                CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(&object));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(object.hWnd, dlg);
  EXPECT_EQ(object.handleAtCreate, dlg);
  EXPECT_EQ(CWnd::FromHandle(dlg), &object);
  // A dialog sends WM_SETFONT before WM_INITDIALOG, but here the object comes with the parameter
  // of WM_INITDIALOG, so that has to be the first message it sees.
  ASSERT_FALSE(object.messages.empty());
  EXPECT_EQ(object.messages.front(), static_cast<UINT>(WM_INITDIALOG));
  SendMessageA(dlg, WM_APP + 3, 0, 0);
  EXPECT_EQ(object.messages.back(), static_cast<UINT>(WM_APP + 3));
  DestroyWindow(dlg);
}

TEST(SharedDialogProcTest, UserDataSetBeforeInitDialogKeepsItsObject) {
  Recorder preset, passed;
  HWND dlg;
  {
    TweakNextWindow tweak({reinterpret_cast<LONG_PTR>(&preset)});
    dlg = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kModelessDialog), nullptr,
                             CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(&passed));
  }
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(CWnd::FromHandle(dlg), &preset);
  EXPECT_EQ(preset.hWnd, dlg) << "the kept object receives the handle";
  EXPECT_TRUE(preset.Received(WM_INITDIALOG));
  EXPECT_TRUE(passed.messages.empty());
  EXPECT_EQ(passed.hWnd, nullptr);
  DestroyWindow(dlg);
}

RECT WindowRect(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return r;
}

// Gives its dialog a size of its own before WM_INITDIALOG: the dialog sends
// WM_SETFONT first, which reaches an object preset in the user data.
class SizedDialog : public Recorder {
 public:
  SizedDialog(int width, int height) : width_(width), height_(height) {}
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETFONT) {
      // The zero position is ignored because of SWP_NOMOVE, so where the dialog ends up is decided
      // by the centring alone.
      SetWindowPos(hwnd, nullptr, 0, 0, width_, height_,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return Recorder::DialogProc(hwnd, message, wParam, lParam);
  }

 private:
  int width_, height_;
};

TEST(SharedDialogProcTest, ADialogIsCentredOverItsParent) {
  // Halves are cut to whole pixels before they are added. In the second case the parent is 533 by
  // 301, with halves 266 and 150. In the third, the vertical place is 200 + 100 - 150 = 150: a
  // dialog larger than its parent begins above and left of it and is not held to the parent's
  // corner.
  const struct {
    RECT parent;
    int width, height;
    int expectedX, expectedY;
  } cases[] = {
      {{0, 0, 640, 480}, 301, 101, 170, 190},     // 320 - 150, 240 - 50
      {{100, 50, 633, 351}, 200, 100, 266, 150},  // 100 + 266 - 100, 50 + 150 - 50
      {{300, 200, 501, 401}, 401, 301, 200, 150}, // larger: 300 + 100 - 200
  };
  for (const auto& c : cases) {
    Recorder ownerObject;
    SizedDialog object(c.width, c.height);
    HWND owner = CreateTestWindow(&ownerObject, c.parent.left, c.parent.top,
                                  c.parent.right - c.parent.left, c.parent.bottom - c.parent.top);
    ASSERT_NE(owner, nullptr);
    RECT p = WindowRect(owner);
    // The expected places count from the requested rectangle, so they mean something only if the
    // system really gave the owner that position and width.
    ASSERT_EQ(p.left, c.parent.left);
    ASSERT_EQ(p.right - p.left, c.parent.right - c.parent.left);
    HWND dlg;
    {
      // Presetting the object lets it receive WM_SETFONT and set its size before the dialog is
      // centred; the creation parameter can then be 0.
      TweakNextWindow tweak({reinterpret_cast<LONG_PTR>(&object)});
      dlg = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kModelessDialog), owner,
                               CWnd::SharedDialogProc, 0);
    }
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(object.Received(WM_INITDIALOG));
    RECT d = WindowRect(dlg);
    EXPECT_EQ(d.right - d.left, c.width) << "the size is left alone";
    EXPECT_EQ(d.bottom - d.top, c.height);
    EXPECT_EQ(d.left, c.expectedX);
    EXPECT_EQ(d.top, c.expectedY);
    // The dialog goes first: destroying the owner would destroy its owned dialog too and leave
    // this handle stale.
    DestroyWindow(dlg);
    DestroyWindow(owner);
  }
}

// A reference dialog procedure with none of the shared procedure's work in it.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// Both dialogs come from the same template and have no parent, so any difference between their
// rectangles would be the work of the shared procedure.
TEST(SharedDialogProcTest, ADialogWithoutAParentIsNotMoved) {
  HWND plain = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kModelessDialog), nullptr,
                                  PlainDialogProc, 0);
  Recorder object;
  HWND shared = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kModelessDialog), nullptr,
                                   CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(&object));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(shared, nullptr);
  RECT a = WindowRect(plain), b = WindowRect(shared);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
  DestroyWindow(plain);
  DestroyWindow(shared);
}

TEST(SharedDialogProcTest, TheDefaultOperationsDoNothing) {
  CWnd wnd;
  EXPECT_EQ(wnd.hWnd, nullptr);
  EXPECT_EQ(wnd.extra, 0u);
  EXPECT_EQ(wnd.Create(nullptr), 0);
  EXPECT_EQ(wnd.hWnd, nullptr) << "Create makes no window";
  wnd.Destroy();
  EXPECT_EQ(wnd.DoModal(nullptr), 0);
  MSG msg = {};
  msg.message = WM_KEYDOWN;
  EXPECT_FALSE(wnd.PreTranslateMessage(&msg));
  EXPECT_EQ(wnd.DialogProc(nullptr, WM_INITDIALOG, 0, 0), FALSE);
  EXPECT_EQ(wnd.DialogProc(nullptr, WM_COMMAND, IDOK, 0), FALSE);
}

// ---------------------------------------------------------------- ModelessList

class ModelessDialog : public CWnd {
 public:
  // The dialog is listed only once it exists, so a failed creation returns 0 and leaves no entry
  // behind. The shared procedure has already stored the handle by the time the call returns.
  int Create(HWND parent) override {
    hWnd = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kModelessDialog), parent,
                              CWnd::SharedDialogProc, reinterpret_cast<LPARAM>(this));
    if (hWnd == nullptr) return 0;
    ModelessList::Add(this);
    ShowWindow(hWnd, SW_SHOW);
    return 1;
  }
  void Destroy() override {
    if (hWnd == nullptr) return;
    // Unlisted first, so the message loop cannot offer anything to a window that is gone. The
    // cleared handle makes a second Destroy do nothing.
    ModelessList::Remove(this);
    DestroyWindow(hWnd);
    hWnd = nullptr;
  }
  INT_PTR DialogProc(HWND, UINT message, WPARAM, LPARAM) override {
    return message == WM_INITDIALOG;
  }
  HWND Edit(int id) const { return GetDlgItem(hWnd, id); }
};

// Presses Tab in the focused control through the message loop; returns the
// control that has the focus afterwards.
HWND PressTab(HWND control) {
  SetFocus(control);
  EXPECT_EQ(GetFocus(), control);
  // Posted rather than sent, since a sent message would go straight to the control and bypass the
  // loop where the list is offered it.
  PostMessageA(control, WM_KEYDOWN, VK_TAB, 0x000F0001);
  PostMessageA(control, WM_KEYUP, VK_TAB, 0xC00F0001);
  PumpMessages();
  return GetFocus();
}

TEST(ModelessListTest, ListedDialogsGetKeyboardNavigationFromTheLoop) {
  ModelessDialog first, second;
  // The list is shared by the whole program, so the counts are compared with what was there at the
  // start.
  int before = ModelessList::Count();
  ASSERT_EQ(first.Create(nullptr), 1);
  ASSERT_EQ(second.Create(nullptr), 1);
  EXPECT_EQ(ModelessList::Count(), before + 2);
  SetForegroundWindow(first.hWnd);

  EXPECT_EQ(PressTab(first.Edit(kEdit1)), first.Edit(kEdit2));
  // The second dialog is reached after the first one declined the message.
  SetForegroundWindow(second.hWnd);
  EXPECT_EQ(PressTab(second.Edit(kEdit1)), second.Edit(kEdit2));

  // Once unlisted, Tab no longer moves the focus.
  ModelessList::Remove(&first);
  EXPECT_EQ(ModelessList::Count(), before + 1);
  SetForegroundWindow(first.hWnd);
  EXPECT_EQ(PressTab(first.Edit(kEdit1)), first.Edit(kEdit1));

  // Listed again so that Destroy finds an entry to remove, as it does for the second dialog.
  ModelessList::Add(&first);
  first.Destroy();
  second.Destroy();
  EXPECT_EQ(ModelessList::Count(), before);
  PumpMessages();
}

TEST(ModelessListTest, RemoveUnlinksOnlyTheFirstEntryAndIgnoresStrangers) {
  CWnd a, b, stranger;
  int before = ModelessList::Count();
  ModelessList::Add(&a);
  ModelessList::Add(&b);
  // An object may be listed twice and then takes two removals. Above the starting count there are
  // 3 entries, then 2 and 1 as the object is removed; its third removal finds nothing, and
  // removing the other object brings the count back to 0.
  ModelessList::Add(&a);
  ModelessList::Remove(&stranger);
  EXPECT_EQ(ModelessList::Count(), before + 3);
  ModelessList::Remove(&a);
  EXPECT_EQ(ModelessList::Count(), before + 2);
  ModelessList::Remove(&a);
  ModelessList::Remove(&a);
  EXPECT_EQ(ModelessList::Count(), before + 1);
  ModelessList::Remove(&b);
  EXPECT_EQ(ModelessList::Count(), before);
}

TEST(ModelessListTest, NothingIsTakenWithoutListedDialogs) {
  // Relies on the earlier tests having unlisted all their dialogs; an entry left behind stops the
  // test here.
  ASSERT_EQ(ModelessList::Count(), 0);
  MSG msg = {};
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_TAB;
  EXPECT_EQ(ModelessList::OfferMessage(&msg), 0);
}

// ---------------------------------------------------------------- the hook

std::vector<std::string> offered;  // "who:key" for every PreTranslateMessage call
std::vector<HWND> laterHookSaw;   // key-down targets seen by the hook installed before ours

// Hooks of a thread run newest first, so this one sees just the messages that the framework's hook
// passes on.
LRESULT CALLBACK LaterHookProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN) laterHookSaw.push_back(msg->hwnd);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Stands for a window's object with a fixed answer. It gives that answer to every message but
// records key-downs alone. Virtual-key codes of letters equal their capitals in ASCII, so the key
// 'A' offered to "owner" is noted as "owner:A".
class KeyTaker : public CWnd {
 public:
  KeyTaker(const char* name, bool takes) : name_(name), takes_(takes) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) offered.push_back(name_ + ":" + char(msg->wParam));
    return takes_;
  }
  std::string name_;
  bool takes_;
};

int editKeyDowns = 0;
// One saved procedure serves all the edits: every KeyDialog uses the same template, so a nested
// dialog stores the same value again.
WNDPROC editProc = nullptr;

LRESULT CALLBACK CountingEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) editKeyDowns++;
  return CallWindowProcA(editProc, hwnd, message, wParam, lParam);
}

// A modal dialog whose first edit carries an object of its own. On opening it
// posts one key to that edit and then the message that ends it.
class KeyDialog : public CWnd {
 public:
  // The temporary string behind the edit's name may go at once, because KeyTaker keeps a
  // std::string copy.
  KeyDialog(const char* name, bool takes, bool editTakes, char key)
      : edit_((std::string(name) + "-edit").c_str(), editTakes), name_(name), takes_(takes),
        key_(key) {}

  // Gives back the value handed to EndDialog: 1 when the dialog ran its normal course, -1 when the
  // timer had to end it.
  int DoModal(HWND parent) override {
    return static_cast<int>(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(kModalDialog), parent,
                                            CWnd::SharedDialogProc,
                                            reinterpret_cast<LPARAM>(this)));
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN) return takes_;
    offered.push_back(name_ + ":" + char(msg->wParam));
    // Runs a dialog box of its own while the hook is busy with this message.
    if (nested != nullptr) {
      KeyDialog* inner = nested;
      // Cleared before the inner dialog runs, so that no further key offered to this object can
      // open it a second time.
      nested = nullptr;
      // Runs a complete message loop and returns when the inner dialog has ended, so the outer key
      // is still undecided all that time.
      nestedResult = inner->DoModal(hWnd);
    }
    return takes_;
  }
  INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG: {
        HWND edit = GetDlgItem(hwnd, kEdit1);
        // The edit keeps its own window procedure; the user data alone ties it to an object, which
        // is how the filter finds one for the key's target.
        SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&edit_));
        edit_.hWnd = edit;
        editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingEditProc)));
        SetFocus(edit);
        // The order matters: posted messages come out in the order they went in, so the key has
        // been through the filter and perhaps the edit before WM_APP ends the dialog.
        PostMessageA(edit, WM_KEYDOWN, key_, 0x001E0001);
        PostMessageA(hwnd, WM_APP, 0, 0);
        SetTimer(hwnd, 1, 10000, nullptr);  // never hang the run
        // FALSE keeps the focus set above; TRUE would let the dialog manager set it again.
        return FALSE;
      }
      case WM_APP:
        EndDialog(hwnd, 1);
        return TRUE;
      case WM_TIMER:
        EndDialog(hwnd, -1);
        return TRUE;
    }
    return FALSE;
  }

  KeyDialog* nested = nullptr;
  int nestedResult = 0;

 private:
  KeyTaker edit_;
  std::string name_;
  bool takes_;
  char key_;
};

class MessageFilterTest : public ::testing::Test {
 protected:
  // The records are globals, so they are emptied before each test. The owner window has to exist
  // before it can be named as the main window, where the offering of keys stops.
  void SetUp() override {
    offered.clear();
    laterHookSaw.clear();
    editKeyDowns = 0;
    owner_ = CreateTestWindow(&ownerObject_);
    ASSERT_NE(owner_, nullptr);
    MainWindowHandle = owner_;
    laterHook_ = SetWindowsHookExA(WH_MSGFILTER, LaterHookProc, nullptr, GetCurrentThreadId());
    InstallMessageFilterHook();  // called before the later hook
    ASSERT_TRUE(IsMessageFilterHookInstalled());
  }
  // The framework's hook goes first, while the windows it may look at still exist. The globals are
  // reset so that later tests start with the filter off, and the final pump clears messages left
  // in the queue.
  void TearDown() override {
    RemoveMessageFilterHook();
    UnhookWindowsHookEx(laterHook_);
    MessageFilterEnabled = 0;
    MainWindowHandle = nullptr;
    DestroyWindow(owner_);
    PumpMessages();
  }
  KeyTaker ownerObject_{"owner", false};
  HWND owner_ = nullptr;
  HHOOK laterHook_ = nullptr;
};

TEST_F(MessageFilterTest, KeysAreOfferedToTheTargetAndItsParentsUpToTheMainWindow) {
  // A key goes to its target's object first and then from parent to parent until one takes it. The
  // main window itself is not asked, so "owner" appears only in the last case, where the owner is
  // not named as the main window. With the filter off nobody is asked and the edit gets its key,
  // even though the dialog would have taken it.
  const struct {
    const char* what;
    int enabled;
    bool mainIsOwner;
    bool editTakes, dialogTakes;
    std::vector<std::string> expectedOffers;
    int expectedEditKeys;  // 0: swallowed
  } cases[] = {
      {"nobody takes it", 1, true, false, false, {"dialog-edit:A", "dialog:A"}, 1},
      {"the dialog takes it", 1, true, false, true, {"dialog-edit:A", "dialog:A"}, 0},
      {"the edit takes it", 1, true, true, true, {"dialog-edit:A"}, 0},
      {"the filter is off", 0, true, false, true, {}, 1},
      {"the owner is not the main window", 1, false, false, false,
       {"dialog-edit:A", "dialog:A", "owner:A"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    offered.clear();
    laterHookSaw.clear();
    editKeyDowns = 0;
    MessageFilterEnabled = c.enabled;
    MainWindowHandle = c.mainIsOwner ? owner_ : nullptr;
    // Made anew for each case, since the answers of the dialog and its edit are fixed at
    // construction.
    KeyDialog dialog("dialog", c.dialogTakes, c.editTakes, 'A');
    EXPECT_EQ(dialog.DoModal(owner_), 1);
    EXPECT_EQ(offered, c.expectedOffers);
    EXPECT_EQ(editKeyDowns, c.expectedEditKeys);
    // A swallowed key goes no further down the hook chain either.
    EXPECT_EQ(laterHookSaw.size(), static_cast<size_t>(c.expectedEditKeys));
    PumpMessages();
  }
}

TEST_F(MessageFilterTest, ADialogBoxInsidePreTranslateMessageHandlesItsOwnKeys) {
  MessageFilterEnabled = 1;
  KeyDialog outer("outer", false, false, 'A');
  // Both inner objects would take any key offered to them, so the key can reach the inner edit
  // only if neither was asked.
  KeyDialog inner("inner", true, true, 'B');
  outer.nested = &inner;
  EXPECT_EQ(outer.DoModal(owner_), 1);
  EXPECT_EQ(outer.nestedResult, 1);
  // The inner dialog's key reached its edit without being offered to any
  // object or to the next hook; the outer key went its usual way.
  EXPECT_EQ(offered, (std::vector<std::string>{"outer-edit:A", "outer:A"}));
  // One key-down for the inner edit's B and one for the outer edit's A, which nobody took.
  EXPECT_EQ(editKeyDowns, 2);
  // The single entry is the outer key: it is passed on after the inner dialog has closed, while
  // the inner key is not passed down the chain.
  ASSERT_EQ(laterHookSaw.size(), 1u);
}

// Runs without the fixture, so both the hook's presence and its absence are set up by these calls
// alone. Removing twice must be harmless, because callers need not keep track of whether the hook
// is there.
TEST(MessageFilterHookTest, InstallAndRemove) {
  RemoveMessageFilterHook();  // nothing installed: nothing happens
  EXPECT_FALSE(IsMessageFilterHookInstalled());
  InstallMessageFilterHook();
  EXPECT_TRUE(IsMessageFilterHookInstalled());
  RemoveMessageFilterHook();
  EXPECT_FALSE(IsMessageFilterHookInstalled());
  RemoveMessageFilterHook();
  EXPECT_FALSE(IsMessageFilterHookInstalled());
}

}  // namespace
