# What the two Windows toolchain files share: the mingw-w64 compilers of the
# triplet they name in QX_TRIPLET (the -posix ones, for std::thread), and
# libraries looked up only for that triplet and in the folder scripts/setup.sh
# builds them into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${QX_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QX_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QX_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QX_TRIPLET} ${CMAKE_CURRENT_LIST_DIR}/../build/deps/${QX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)
