/*
 * Forwards button queries to one installed reader; without one, both buttons read as up.
 */
#include "core/host_mouse.h"

namespace {
MouseButtonReader g_reader = nullptr;
}  // namespace

MouseButtons ReadMouseButtons() { return g_reader ? g_reader() : MouseButtons{}; }

void SetMouseButtonReader(MouseButtonReader reader) { g_reader = reader; }
