/*
 * Copies the loaded machine's state into the menu context; the window's own fields keep what the
 * caller set, and without a ROM so do nsf and diskImage.
 */
#include "shell/menu_machine.h"

#include "core/nes.h"
#include "core/pad.h"
#include "core/rom.h"

void ReadMachineIntoMenuContext(const NES& nes, MenuContext& c) {
  c.moviePlays = nes.moviePlay != 0;
  c.movieRecords = nes.movieRecord != 0;
  c.automaticMovie = nes.autoMovie != 0;
  if (nes.rom) {
    c.nsf = nes.rom->isNsf != 0;
    c.diskImage = nes.rom->mapperNumber == 20;
  }
  c.diskSides = nes.GetDiskSideCount();
  c.tapeRuns = nes.tapePlay != 0 || nes.tapeRecord != 0;
  c.expansionType = nes.pad ? nes.pad->expansionType : 0;
  c.turboFileBank = nes.turboFileBank;
}
