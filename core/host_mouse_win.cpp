/*
 * Samples the host's mouse buttons; a negative key state means held.
 */
#include <windows.h>

#include "core/host_mouse.h"

MouseButtons ReadHostMouseButtons() {
    MouseButtons b;
    b.left = GetAsyncKeyState(VK_LBUTTON) < 0;
    b.right = GetAsyncKeyState(VK_RBUTTON) < 0;
    return b;
}
