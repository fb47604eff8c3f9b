# Screenshot files (8-bit palette BMP and PNG) and their dated names.
qx_add_component(NAME screenshot SOURCES core/screenshot.cpp DEPS file_util LIBS ZLIB::ZLIB)
# Decoding Game Genie codes and reading code files.
qx_add_component(NAME genie SOURCES core/genie_codes.cpp)
qx_add_fuzz(NAME genie_fuzz SOURCES tests/core/genie_fuzz.cpp DEPS genie SECONDS 5)
