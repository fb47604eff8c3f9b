#include <dirent.h>
#include <sys/stat.h>

#include "base/folder_listing.h"

std::vector<std::string> ListFolderFiles(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    std::string dirPath = folder.empty() ? std::string(".") : folder;
    for (char& c : dirPath) {
        if (c == '\\') c = '/';
    }
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) return names;
    if (dirPath.back() != '/') dirPath += '/';
    while (const dirent* entry = readdir(dir)) {
        if (!WildcardMatchNoCase(pattern, entry->d_name)) continue;
        struct stat st;
        if (stat((dirPath + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}
