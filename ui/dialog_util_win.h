// Small helpers the dialogs of the tools share: reading a control's text,
// and filling list-view columns and cells.
#pragma once
#include <windows.h>

#include <string>

// The text of a dialog control, at most maxChars characters.
std::string DialogItemText(HWND dialog, int id, size_t maxChars = 1023);

// Inserts a report column titled by a string of the language plug-in.
void AddListColumn(HWND list, int column, UINT titleString, int width);
// The text of one cell, and setting it.
std::string ListText(HWND list, int row, int column);
void SetListText(HWND list, int row, int column, const std::string& text);

// A modeless dialog of the language plug-in's template for the object,
// listed with ModelessList so that the message loop gives it its keyboard
// navigation. 1, or 0 (and no handle) when the window cannot be made.
class CWnd;
int CreatePluginDialog(CWnd* dialog, int templateId, HWND parent);
// Runs a plug-in template modally for a dialog object; the end code.
int RunPluginDialog(CWnd* dialog, int templateId, HWND parent);

// The window rectangle of a tool stored in a settings rectangle; a rectangle
// without width or height is not applied by MoveToStoredRect.
struct ConfigRect;
void StoreWindowRect(HWND window, ConfigRect* rect);
bool MoveToStoredRect(HWND window, const ConfigRect& rect);
