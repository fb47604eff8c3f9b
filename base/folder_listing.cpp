/*
 * Matches a whole name against a wildcard pattern in one loop, without recursion.
 */
#include "base/folder_listing.h"

#include <cctype>

bool WildcardMatchNoCase(const char* pattern, const char* name) {
    // Iterative match with one back-tracking point: the last "*" seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                    std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch the last star takes one more character: "*ab" against "aab" fails at
            // the second "a", then resumes there and matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}
