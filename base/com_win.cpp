/*
 * Counts nested COM users so that only the outermost pair reaches COM.
 */
#include "base/com_win.h"

#include <objbase.h>

namespace {
int comCount = 0;  // main thread only: static initialisation, start-up, exit
}

HRESULT ComInit() {
  if (comCount == 0) {
    HRESULT hr = CoInitialize(nullptr);
    if (hr != S_OK) return hr;
  }
  ++comCount;
  return S_OK;
}

void ComUninit() {
  // An unmatched call must not drive the count negative.
  if (comCount == 0) return;
  if (--comCount == 0) CoUninitialize();
}

int ComInitCount() { return comCount; }
