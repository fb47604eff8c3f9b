# The process-wide chat-typing flag, shared by the shell and netplay.
qx_add_component(NAME chat_typing SOURCES base/chat_typing.cpp)
