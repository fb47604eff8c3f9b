/*
 * Parses the cartridge list into a map keyed by allCrc and answers header questions from it. The
 * public methods take the one mutex first and then use helpers that expect it to be held. Lookup
 * overwrites the caller's header from a matching entry, while VerifyHeader only compares and
 * copies the entry out; both read the file first when the map is empty. Load rebuilds the map
 * whatever it holds.
 */
#include "core/game_database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/app_paths.h"
#include "base/paths.h"

std::mutex GameDatabase::mutex_;
std::map<uint32_t, GameDatabaseEntry> GameDatabase::entries_;

namespace {

// Line pieces longer than this are read as separate lines.
constexpr int kLineBuffer = 512;
constexpr int kRequiredFields = 8;

// Splits on ";" and the line end; runs of separators count as one, so no
// field is ever empty.
std::vector<std::string> SplitFields(const char* line) {
  std::vector<std::string> fields;
  std::string current;
  for (const char* p = line;; p++) {
    char c = *p;
    if (c == ';' || c == '\r' || c == '\n' || c == '\0') {
      // An empty piece is dropped, so "A;;B" gives two fields with B at index 1. A line must
      // therefore fill each field for the later ones to keep their positions.
      if (!current.empty()) fields.push_back(current);
      current.clear();
      if (c == '\0') break;
    } else {
      current += c;
    }
  }
  return fields;
}

bool IsEuropean(const std::string& country) {
  static const char* const kCountries[] = {"E", "Fra", "Ger", "Spa", "Swe", "Ita", "Aus"};
  for (const char* c : kCountries) {
    if (country == c) return true;
  }
  return false;
}

}  // namespace

void GameDatabase::Load() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The lock is taken here and not in LoadLocked, because EnsureLoaded calls that with the mutex
  // already held and a std::mutex must not be locked twice by one thread.
  LoadLocked();
}

void GameDatabase::LoadLocked() {
  entries_.clear();
  std::string file = MakePathInFolderExt(GetProgramFolder(), "nesromdb", "dat");
  FILE* fp = std::fopen(file.c_str(), "r");
  if (!fp) return;
  char line[kLineBuffer];
  while (std::fgets(line, sizeof(line), fp)) {
    // Tested on the raw line, since SplitFields would swallow the leading semicolon.
    if (line[0] == ';') continue;
    std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < size_t(kRequiredFields)) continue;
    GameDatabaseEntry entry;
    entry.allCrc = uint32_t(std::strtoul(fields[0].c_str(), nullptr, 16));
    entry.prgCrc = uint32_t(std::strtoul(fields[1].c_str(), nullptr, 16));
    entry.title = fields[2];
    // The header bytes are decimal, unlike the two hexadecimal checksums above; text that is no
    // number gives 0.
    entry.header6 = uint8_t(std::atoi(fields[3].c_str()));
    entry.header7 = uint8_t(std::atoi(fields[4].c_str()));
    entry.number1 = uint8_t(std::atoi(fields[5].c_str()));
    entry.number2 = uint8_t(std::atoi(fields[6].c_str()));
    entry.country = fields[7];
    entry.flag = IsEuropean(entry.country) ? 0 : 1;
    for (size_t i = 0; i < 4 && kRequiredFields + i < fields.size(); i++) {
      entry.texts[i] = fields[kRequiredFields + i];
    }
    // A later line with the same allCrc replaces the earlier one.
    entries_[entry.allCrc] = entry;
  }
  std::fclose(fp);
}

// The map is filled on first use, from whichever thread gets there first (the
// machine's or the launcher's); a missing file is looked for again next time.
bool GameDatabase::EnsureLoaded() {
  if (entries_.empty()) LoadLocked();
  return !entries_.empty();
}

int GameDatabase::Lookup(uint8_t* header, uint32_t allCrc, uint32_t prgCrc) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!EnsureLoaded()) return 0;
  auto it = entries_.find(allCrc);
  // The match is on allCrc alone, and without one the header stays untouched. With one, bytes up
  // to index 15 are written, so the buffer must hold 16.
  if (it == entries_.end()) return 0;
  header[6] = it->second.header6;
  header[7] = it->second.header7;
  std::memset(header + 8, 0, 8);
  return 1;
}

int GameDatabase::VerifyHeader(const uint8_t* header, uint32_t allCrc, uint32_t prgCrc,
                               GameDatabaseEntry* entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!EnsureLoaded()) return -2;
  auto it = entries_.find(allCrc);
  if (it == entries_.end()) return -1;
  if (entry) *entry = it->second;
  return (header[6] == it->second.header6 && header[7] == it->second.header7) ? 0 : 1;
}

size_t GameDatabase::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  // This does not load the file, so it gives 0 until another call has filled the map.
  return entries_.size();
}
