/*
 * Turns launcher records into the lines of a list file and back. WriteLauncherList joins the
 * formatted lines in memory and hands them over in one piece; ReadLauncherList gathers chunks into
 * lines and keeps those the parser accepts. Both directions depend on one field order without
 * escaping, so names have to pass LauncherNameFitsList before they go into a record.
 */
#include "ui/launcher_items.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "base/file_util.h"

std::string LauncherListFileName(int list) {
    // Numbers out of range share the name of list 0: 9 gives "launcher9.lst", 10 gives
    // "launcher.lst".
    if (list <= 0 || list >= kLauncherListCount) return "launcher.lst";
    return "launcher" + std::to_string(list) + ".lst";
}

std::string FormatLauncherLine(const LauncherItem& item) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%d;%d;%d;%08" PRIX32 ";%08" PRIX32, item.kind,
                  item.prgCount, item.chrCount, item.crc, item.prgCrc);
    std::string line = item.fileName + ";" + item.folder + ";" + numbers + ";" + item.info +
                       ";" + item.verdict;
    for (const std::string& text : item.databaseTexts) line += ";" + text;
    line += "\n";
    return line;
}

bool ParseLauncherLine(const std::string& line, LauncherItem* item) {
    if (!line.empty() && line[0] == ';') return false;
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t sep = line.find(';', start);
        if (sep == std::string::npos || sep >= end) {
            fields.push_back(line.substr(start, end - start));
            break;
        }
        fields.push_back(line.substr(start, sep - start));
        start = sep + 1;
    }
    if (fields.size() < 7) return false;
    // Filled apart from *item, so a rejected line leaves the caller's record untouched. A number
    // that does not parse becomes 0.
    LauncherItem parsed;
    parsed.fileName = fields[0];
    parsed.folder = fields[1];
    parsed.kind = static_cast<int>(std::strtol(fields[2].c_str(), nullptr, 10));
    parsed.prgCount = static_cast<int>(std::strtol(fields[3].c_str(), nullptr, 10));
    parsed.chrCount = static_cast<int>(std::strtol(fields[4].c_str(), nullptr, 10));
    parsed.crc = static_cast<uint32_t>(std::strtoul(fields[5].c_str(), nullptr, 16));
    parsed.prgCrc = static_cast<uint32_t>(std::strtoul(fields[6].c_str(), nullptr, 16));
    std::string* texts[2 + kLauncherDatabaseTexts] = {&parsed.info, &parsed.verdict};
    for (int i = 0; i < kLauncherDatabaseTexts; ++i) texts[2 + i] = &parsed.databaseTexts[i];
    // Fields from the eighth on are optional: a line of seven leaves the texts empty, a full one
    // has fifteen, and further fields are ignored.
    for (size_t i = 7; i < fields.size() && i - 7 < 2 + kLauncherDatabaseTexts; ++i) {
        *texts[i - 7] = fields[i];
    }
    *item = std::move(parsed);
    return true;
}

bool ReadLauncherList(const std::string& path, std::vector<LauncherItem>* items) {
    items->clear();
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    std::string line;
    char chunk[1024];
    auto takeLine = [&] {
        LauncherItem item;
        if (ParseLauncherLine(line, &item)) items->push_back(std::move(item));
        line.clear();
    };
    // fgets delivers at most 1023 characters, so a longer line arrives in pieces and is complete
    // only once its line feed is there.
    while (std::fgets(chunk, sizeof chunk, fp)) {
        line += chunk;
        if (!line.empty() && line.back() == '\n') takeLine();
    }
    // The last line counts even without a line end.
    if (!line.empty()) takeLine();
    std::fclose(fp);
    return true;
}

bool WriteLauncherList(const std::string& path, const std::vector<LauncherItem>& items) {
    if (items.empty()) {
        std::remove(path.c_str());
        return true;
    }
    std::string text;
    for (const LauncherItem& item : items) {
        // Each formatted line ends in a line feed; the Windows branch relies on that to slip the
        // CR in just before it.
        text += FormatLauncherLine(item);
#ifdef _WIN32
        // A text file of the platform: lines end with CR LF there.
        text.insert(text.size() - 1, 1, '\r');
#endif
    }
    return WriteFileAtomic(path, text.data(), text.size()) == WriteResult::kOk;
}

bool LauncherNameFitsList(const std::string& name) {
    return name.find_first_of(";\r\n") == std::string::npos;
}
