/*
 * Finds the database resource in the running program and hands out a pointer into the loaded
 * module, with nothing copied or to be freed.
 */
#include <windows.h>

#include "netplay/title_database.h"

bool GetTitleDatabase(const uint8_t** data, size_t* size) {
    HMODULE module = GetModuleHandleA(nullptr);
    // Type 10 is RT_RCDATA.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kTitleDatabaseResource), MAKEINTRESOURCEA(10));
    if (!found) return false;
    const DWORD bytes = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* locked = loaded ? LockResource(loaded) : nullptr;
    if (!locked || bytes == 0) return false;
    *data = static_cast<const uint8_t*>(locked);
    *size = bytes;
    return true;
}
