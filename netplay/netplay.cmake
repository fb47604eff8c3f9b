# What the program asks about netplay (no link exists yet).
qx_add_component(NAME netplay_status SOURCES netplay/netplay_status.cpp)
