// The sockets layer as qxnet starts it: the program starts it with its main
// window, the tool at its own start.
#pragma once

bool StartSocketsLayer();
