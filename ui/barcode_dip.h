// What the barcode window and the VS DIP-switch dialog work out, apart from
// their windows (portable, tested natively).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VsDipTable;

// The barcode window sends a text of exactly 8 (EAN-8) or 13 (EAN-13)
// characters.
bool BarcodeSendable(const std::string& text);
// A random EAN-13 number: twelve digits from `digit` (taken modulo 10) and
// their check digit.
std::string RandomEan13(const std::function<int()>& digit);

// One switch group of a VS game's DIP table as the dialog shows it: a label,
// the group's bits, and one combo item per option with the option's bits.
struct DipOption {
    const char* text;
    uint8_t bits;
};
struct DipGroup {
    const char* name;
    uint8_t mask;
    std::vector<DipOption> options;
    int selected = -1;  // the option whose value is the DIP byte's bits of the group; -1 none
};
// The dialog has eight label and combo pairs.
constexpr int kDipGroupsShown = 8;

// The groups of a table, at most kDipGroupsShown, with the options that the
// DIP byte `dip` selects.
std::vector<DipGroup> ReadDipGroups(const VsDipTable& table, uint8_t dip);
// The new DIP byte: the OR of the bits of each group's chosen option (an
// index into its options); a group with no choice keeps its bits of `dip`.
uint8_t CombineDipChoices(const std::vector<DipGroup>& groups, const std::vector<int>& chosen,
                          uint8_t dip);
