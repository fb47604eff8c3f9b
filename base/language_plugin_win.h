// Language plug-ins: resource modules "*.qlp" in the program folder, one per
// language, that supply the menus, most dialog templates and most texts.
#pragma once
#include <windows.h>

constexpr int kMaxLanguagePlugins = 64;
// Plug-ins older than this lack resources the program asks for.
constexpr int kMinLanguagePluginVersion = 149;

struct LanguagePlugin {
  DWORD lcid;
  char path[MAX_PATH];
  char name[256];
};

struct LanguagePluginList {
  LanguagePlugin entries[kMaxLanguagePlugins];
  int count;
  int selected;  // index into entries; the language dialog may change it
};

// The process-wide list, filled by ScanLanguagePlugins.
extern LanguagePluginList LanguagePlugins;

// Lists the plug-ins of the program folder (with its trailing separator) and
// selects the one of the user's default locale, else the first one listed.
// Returns the number listed (0: none). Plug-ins other than "English.qlp" are
// loaded as modules for a moment to ask them for their version, language
// name and locale; those below kMinLanguagePluginVersion, without a version
// resource or without one of the three exports are left out.
int ScanLanguagePlugins(const char* programFolder);
// The same, selecting by the given locale instead of the user's.
int ScanLanguagePluginsForLocale(const char* programFolder, DWORD userLcid);

// Loads the selected plug-in as a data file (none of its code runs).
// Returns the module, or 0 when the list is empty or the load fails.
HMODULE LoadLanguagePlugin();

// The start-up texts, shown in a box titled "Quenatrix".
extern const char kLanguagePluginNotFoundText[];    // "Language plug-in is not found."
extern const char kLanguagePluginLoadFailedText[];  // "Language plug-in load failed."

// Start-up: scan, load the selected plug-in into PluginModule and fill the
// message table. Returns 0 on success, else the failure text.
const char* StartLanguagePlugin(const char* programFolder);
// StartLanguagePlugin, showing a failure in a message box. False means the
// program cannot go on.
bool InitLanguagePlugin(const char* programFolder);
