qx_add_component(NAME messages SOURCES base/messages.cpp)
