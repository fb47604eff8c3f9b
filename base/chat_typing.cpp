/*
 * Defines the process-wide chat typing flag, which starts out clear.
 */
#include "base/chat_typing.h"

std::atomic<int> ChatTypingFlag{0};
