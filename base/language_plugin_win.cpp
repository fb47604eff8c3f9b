/*
 * Finds the language plug-ins of a folder, picks one by locale and loads it as a source of the
 * program's texts. The scan fills the process-wide list and the loading step reads its selection
 * from there, so a scan has to come first. Start-up runs scan, load and message table in that
 * order and hands back a failure text or null, which the outermost call turns into a message box
 * and a false result.
 */
#include "base/language_plugin_win.h"

#include <cstring>
#include <string>

#include "base/messages_win.h"
#include "base/paths.h"

LanguagePluginList LanguagePlugins = {};

const char kLanguagePluginNotFoundText[] = "Language plug-in is not found.";
const char kLanguagePluginLoadFailedText[] = "Language plug-in load failed.";

namespace {

typedef int(WINAPI* GetQlpVersionFn)();
typedef void(WINAPI* GetQlpLanguageFn)(char* buffer);
typedef LCID(WINAPI* GetQlpLocaleIdFn)();

// Asks a plug-in other than English for its identity. False when it is not
// one the program can use.
bool QueryPlugin(const char* path, LanguagePlugin* entry) {
  DWORD handle = 0;
  // Size 0 means no version resource; asking first rejects such a file before it is loaded as a
  // module.
  if (GetFileVersionInfoSizeA(path, &handle) == 0) return false;
  HMODULE module = LoadLibraryA(path);
  if (module == nullptr) return false;
  auto getVersion = reinterpret_cast<GetQlpVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetQlpVersion")));
  auto getLanguage = reinterpret_cast<GetQlpLanguageFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetQlpLanguage")));
  auto getLocale = reinterpret_cast<GetQlpLocaleIdFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetQlpLocaleID")));
  // The null tests come first, so getVersion is called only when all three exports were found.
  bool usable = getVersion != nullptr && getLanguage != nullptr && getLocale != nullptr &&
                getVersion() >= kMinLanguagePluginVersion;
  if (usable) {
    entry->lcid = getLocale();
    // The plug-in writes the name; it must not run past the buffer's end.
    char name[sizeof entry->name] = {};
    getLanguage(name);
    name[sizeof name - 1] = 0;
    std::memcpy(entry->name, name, sizeof name);
  }
  FreeLibrary(module);
  return usable;
}

}  // namespace

int ScanLanguagePluginsForLocale(const char* programFolder, DWORD userLcid) {
  LanguagePluginList& list = LanguagePlugins;
  list.count = 0;
  list.selected = 0;
  // No folder is no place to search: never the working directory.
  if (programFolder == nullptr || programFolder[0] == '\0') return 0;

  std::string pattern = MakePathInFolder(programFolder, "*.qlp");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue jumps to the condition, so the search still moves on to the
      // next file.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      std::string path = MakePathInFolder(programFolder, found.cFileName);
      // A cut path would name another file; such a plug-in cannot be used.
      if (path.size() >= sizeof list.entries[0].path) continue;
      LanguagePlugin& entry = list.entries[list.count];
      // This name, in any letter case, is accepted without loading the file or checking its
      // version.
      if (lstrcmpiA(found.cFileName, "English.qlp") == 0) {
        entry.lcid = 1033;
        std::strcpy(entry.name, "English");
      } else if (!QueryPlugin(path.c_str(), &entry)) {
        continue;
      }
      // The length check above leaves room for the null: a 260-byte buffer takes at most 259
      // characters.
      std::memcpy(entry.path, path.c_str(), path.size() + 1);
      // Only now does the slot count; a plug-in rejected earlier leaves it to the next file.
      list.count++;
    } while (list.count < kMaxLanguagePlugins && FindNextFileA(search, &found));
    FindClose(search);
  }

  for (int i = 0; i < list.count; i++) {
    if (list.entries[i].lcid == userLcid) {
      // The first match wins; without one, selected stays 0, the first plug-in listed.
      list.selected = i;
      break;
    }
  }
  return list.count;
}

int ScanLanguagePlugins(const char* programFolder) {
  return ScanLanguagePluginsForLocale(programFolder, GetUserDefaultLCID());
}

HMODULE LoadLanguagePlugin() {
  const LanguagePluginList& list = LanguagePlugins;
  // An empty list has selected 0 and count 0, so it is refused here too.
  if (list.selected < 0 || list.selected >= list.count) return nullptr;
  return LoadLibraryExA(list.entries[list.selected].path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

const char* StartLanguagePlugin(const char* programFolder) {
  if (ScanLanguagePlugins(programFolder) == 0) return kLanguagePluginNotFoundText;
  HMODULE module = LoadLanguagePlugin();
  if (module == nullptr) return kLanguagePluginLoadFailedText;
  // Set before the table is loaded, since its texts may come from this module, which stays loaded.
  PluginModule = module;
  LoadMessageTable();
  return nullptr;
}

bool InitLanguagePlugin(const char* programFolder) {
  const char* failure = StartLanguagePlugin(programFolder);
  if (failure == nullptr) return true;
  ShowMessageBox(nullptr, failure, "Quenatrix", MB_OK | MB_ICONERROR);
  return false;
}
