; The N106 note on board 019, the chip's own cartridge.
BOARD = 19
.include "n106_tone.s"
