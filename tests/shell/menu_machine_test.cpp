// The machine's fields reach the menu state each under its own name: one
// field changed at a time, every other context field stays as with a plain
// cartridge game.
#include "shell/menu_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"
#include "tests/core/machine_fixture.h"

namespace {

using MenuMachineTest = MachineTest;

// The fields the machine fills, as one comparable text.
std::string Fields(const MenuContext& c) {
  // Each value is printed beside its label, so a failed comparison shows which field moved. A
  // field the machine starts to fill must be added here too, or the test cannot see it change by
  // mistake.
  return "moviePlays " + std::to_string(c.moviePlays) + " movieRecords " + std::to_string(c.movieRecords) +
         " automaticMovie " + std::to_string(c.automaticMovie) + " nsf " + std::to_string(c.nsf) +
         " diskImage " + std::to_string(c.diskImage) + " diskSides " + std::to_string(c.diskSides) +
         " tapeRuns " + std::to_string(c.tapeRuns) + " expansionType " + std::to_string(c.expansionType) +
         " turboFileBank " + std::to_string(c.turboFileBank);
}

// Each row changes the machine, reads it into a fresh context and compares the text of all nine
// fields with a default context given the expected change. A value that lands in a wrong field
// therefore fails.
TEST_F(MenuMachineTest, EachMachineFieldReachesItsOwnContextField) {
  NES& m = Build("qx_menu_machine.nes", LoopingInes(1, 1));
  m.RunFrame(1);
  const struct {
    const char* name;
    // Putting back means writing false or 0, not a remembered value, so the machine has to start
    // that way. The first row, "nothing", checks that starting point.
    std::function<void(NES&, bool)> set;  // true: change it, false: put it back
    std::function<void(MenuContext&)> want;
  } cases[] = {
      {"nothing", [](NES&, bool) {}, [](MenuContext&) {}},
      {"movie plays", [](NES& n, bool on) { n.moviePlay = on; }, [](MenuContext& c) { c.moviePlays = true; }},
      {"movie records", [](NES& n, bool on) { n.movieRecord = on; },
       [](MenuContext& c) { c.movieRecords = true; }},
      {"automatic movie", [](NES& n, bool on) { n.autoMovie = on; },
       [](MenuContext& c) { c.automaticMovie = true; }},
      {"tune", [](NES& n, bool on) { n.rom->isNsf = on; }, [](MenuContext& c) { c.nsf = true; }},
      {"disk board", [](NES& n, bool on) { n.rom->mapperNumber = on ? 20 : 0; },
       [](MenuContext& c) { c.diskImage = true; }},
      {"three disk sides", [](NES& n, bool on) { n.rom->diskSideCount = on ? 3 : 0; },
       [](MenuContext& c) { c.diskSides = 3; }},
      {"seven disk sides", [](NES& n, bool on) { n.rom->diskSideCount = on ? 7 : 0; },
       [](MenuContext& c) { c.diskSides = 7; }},
      {"tape plays", [](NES& n, bool on) { n.tapePlay = on; }, [](MenuContext& c) { c.tapeRuns = true; }},
      {"tape records", [](NES& n, bool on) { n.tapeRecord = on; }, [](MenuContext& c) { c.tapeRuns = true; }},
      {"expansion device", [](NES& n, bool on) { n.pad->expansionType = on ? 13 : 0; },
       [](MenuContext& c) { c.expansionType = 13; }},
      {"TurboFile bank 2", [](NES& n, bool on) { n.turboFileBank = on ? 2 : 0; },
       [](MenuContext& c) { c.turboFileBank = 2; }},
      {"TurboFile bank 3", [](NES& n, bool on) { n.turboFileBank = on ? 3 : 0; },
       [](MenuContext& c) { c.turboFileBank = 3; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(m, true);
    MenuContext got;
    got.stateSlot = 5;  // not the machine's: left as it is
    ReadMachineIntoMenuContext(m, got);
    // The rows share one machine, so the change is undone before the next row. If tapePlay stayed
    // on, the "tape records" row would see tapeRuns set even when tapeRecord was ignored.
    c.set(m, false);
    MenuContext want;
    c.want(want);
    EXPECT_EQ(Fields(got), Fields(want));
    EXPECT_EQ(got.stateSlot, 5);
  }
}

}  // namespace
