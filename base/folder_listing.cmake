# Listing a folder's files by wildcard (the launcher's folder scan).
qx_add_component(NAME folder_listing SOURCES base/folder_listing.cpp
  NATIVE_SOURCES base/folder_listing_posix.cpp WIN_SOURCES base/folder_listing_win.cpp)
