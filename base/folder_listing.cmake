# Listing a folder's files by wildcard (the launcher's folder scan).
qx_add_component(NAME folder_listing SOURCES base/folder_listing.cpp
  NATIVE_SOURCES base/folder_listing_posix.cpp WIN_SOURCES base/folder_listing_win.cpp)
qx_add_test(NAME folder_listing_test SOURCES tests/base/folder_listing_test.cpp
            DEPS folder_listing file_util WHERE both)
