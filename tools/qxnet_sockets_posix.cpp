#include "tools/qxnet_sockets.h"

// POSIX sockets need no start.
bool StartSocketsLayer() { return true; }
