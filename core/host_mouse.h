#pragma once
// The mouse buttons as the pointing controllers read them once per frame.
// The program reads the host's buttons (Windows: the asynchronous key state
// of the left and right buttons); builds without a mouse report none; tests
// install a reader of their own.

struct MouseButtons {
    bool left = false;
    bool right = false;
};

using MouseButtonReader = MouseButtons (*)();

// The buttons now.
MouseButtons ReadMouseButtons();
// Replaces the reader; null restores the host's.
void SetMouseButtonReader(MouseButtonReader reader);

// The host's own reader (core/host_mouse_win.cpp, core/host_mouse_posix.cpp).
MouseButtons ReadHostMouseButtons();
