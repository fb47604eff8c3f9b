#include "base/paths.h"

// Native builds treat paths as single-byte text.
bool PathIsLeadByte(unsigned char) { return false; }
