// Nested COM initialisation for the DirectX wrapper objects, which are built
// and destroyed during static initialisation and at exit (main thread only).
#pragma once
#include <windows.h>

// 0 when COM is (now) counted as initialised; otherwise CoInitialize's result
// (including S_FALSE), and the count stays at 0.
HRESULT ComInit();
void ComUninit();
// The current nesting count.
int ComInitCount();
