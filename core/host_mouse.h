#pragma once
// The mouse buttons as the pointing controllers read them once per frame.
// The program's input object installs a reader of the host's buttons while
// it exists (media/mouse_buttons_win.cpp); without one (headless tools) no
// button is ever down; tests install a reader of their own.

struct MouseButtons {
    bool left = false;
    bool right = false;
};

using MouseButtonReader = MouseButtons (*)();

// The buttons now.
MouseButtons ReadMouseButtons();
// Replaces the reader; null for none.
void SetMouseButtonReader(MouseButtonReader reader);
