#include "media/ddraw_win.h"

// The program's one renderer, built during static initialisation.
CDirectDraw directDraw;
