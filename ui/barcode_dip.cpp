#include "ui/barcode_dip.h"

#include "core/vs_dip.h"

bool BarcodeSendable(const std::string& text) { return text.size() == 8 || text.size() == 13; }

std::string RandomEan13(const std::function<int()>& digit) {
    std::string code;
    int sum = 0;
    for (int i = 0; i < 12; i++) {
        int d = digit() % 10;
        if (d < 0) d += 10;
        code += char('0' + d);
        sum += d * (i % 2 ? 3 : 1);
    }
    code += char('0' + (10 - sum % 10) % 10);
    return code;
}

// A table is read through its fields: a header's value holds the group's
// mask in its high byte, an option's value its bits, and the entries without
// text end a group (value 0xFF) or the table (value 0).
std::vector<DipGroup> ReadDipGroups(const VsDipTable& table, uint8_t dip) {
    std::vector<DipGroup> groups;
    bool inGroup = false;
    for (const VsDipEntry* e = table.entries; e && (e->text || e->value); e++) {
        if (!e->text) {
            inGroup = false;
            continue;
        }
        if (!inGroup) {
            if (groups.size() == kDipGroupsShown) break;
            DipGroup group;
            group.name = e->text;
            group.mask = uint8_t(e->value >> 8);
            groups.push_back(group);
            inGroup = true;
            continue;
        }
        DipGroup& group = groups.back();
        if (e->value == (dip & group.mask)) group.selected = int(group.options.size());
        group.options.push_back({e->text, uint8_t(e->value & 0xFF)});
    }
    return groups;
}

uint8_t CombineDipChoices(const std::vector<DipGroup>& groups, const std::vector<int>& chosen,
                          uint8_t dip) {
    uint8_t result = 0;
    for (size_t g = 0; g < groups.size(); g++) {
        const int choice = g < chosen.size() ? chosen[g] : -1;
        if (choice >= 0 && size_t(choice) < groups[g].options.size())
            result |= groups[g].options[size_t(choice)].bits;
        else
            result |= dip & groups[g].mask;
    }
    return result;
}
