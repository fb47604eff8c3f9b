/*
 * Samples both mouse buttons at the instant of the call.
 */
#include "media/mouse_buttons_win.h"

#include <windows.h>

MouseButtons ReadWindowsMouseButtons() {
    MouseButtons b;
    b.left = GetAsyncKeyState(VK_LBUTTON) < 0;
    b.right = GetAsyncKeyState(VK_RBUTTON) < 0;
    return b;
}
