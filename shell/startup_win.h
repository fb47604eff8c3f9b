// Start-up steps that talk to Windows: the registry check for traces of
// known worms, and the single-instance hand-off.
#pragma once
#include <windows.h>

#include <string>

// 1 on Windows NT, 0 on Windows 9x or when the version cannot be read, -1 on
// any other platform.
int GetOsPlatform();

// The number of worm traces found in the registry, or 0 or less for none
// (-1 when a key that must exist cannot be opened). Only reads.
int MalwareTraceCount();
// The same below other roots (tests point these at a scratch key):
// classesRoot stands for HKEY_CLASSES_ROOT, localMachine for
// HKEY_LOCAL_MACHINE, platform is what GetOsPlatform would return.
int MalwareTraceCountIn(HKEY classesRoot, HKEY localMachine, int platform);

// The check of the first start-up step: when traces are found, asks the
// user whether to run anyway (Yes/No, No by default; Japanese texts under
// locale 1041). False means the process must end.
bool RunStartupMalwareCheck();

// The single-instance step. Creates (or opens) the mutex "Quenatrixmutex";
// when it already existed the handle is closed at once. Then, when another
// instance runs and doubleExecute is non-zero, finds its main window by
// class and title, brings it to the front and hands it the argument by
// WM_COPYDATA. True when this process must end (the argument was handed
// over); false when it runs on.
bool HandOffToRunningInstance(const std::string& argument, int doubleExecute);
// The main window of a running instance: the first window of the program's
// class whose title is the program's. The debug views share the class, so
// the class alone does not tell them apart. Null when none.
HWND FindRunningMainWindow();
// The mutex this process holds (null when another instance created it).
HANDLE InstanceMutex();
// Releases and closes the mutex when this process holds it.
void ReleaseInstanceMutex();
