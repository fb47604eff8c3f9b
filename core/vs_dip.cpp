/*
 * Describes the DIP switches of VS System games as static record lists and answers two questions
 * about them: which list belongs to a game CRC, and which switch byte that list starts with. The
 * macros build the records, so the lists read as settings with their options. A CRC is looked up
 * in kGameTables, which gives an index into kTables, which in turn points at the records. The
 * default byte is not stored anywhere; it is gathered from the setting headers on each call. All
 * the data is constant, so the lookups keep no state and can be called in any order.
 */
#include "core/vs_dip.h"

namespace {

// Packs the mask into the high byte and the default into the low byte. Mask 0xE0 with default 0x80
// becomes 0xE080, from which GetVsDipDefault takes 0x80.
#define SETTING(name, mask, def) {name, uint16_t(((mask) << 8) | (def))}
// The bits are written where they sit in the switch byte, not counted from zero. Six lives in
// kTable4 is therefore 0x18, not 3.
#define OPTION(text, bits) {text, uint16_t(bits)}
// Closes one setting. The text is null here as in END_TABLE, so a reader of the list has to look
// at the value as well to tell the two apart.
#define END_SETTING {nullptr, 0xFF}
// Stops the walk in GetVsDipDefault, which has no length to go by. A list without this record
// would be read past its end.
#define END_TABLE {nullptr, 0}
// A switch nobody has named: "Off" or "On".
#define PLAIN(mask) SETTING("Unknown", mask, 0x00), OPTION("Off", 0x00), OPTION("On", mask), END_SETTING

// The COIN macros hold only option records, so each use needs a SETTING before it and an
// END_SETTING after it. The mask in that SETTING has to cover the bits used here, which are bits
// 0-1 for this one.
#define COIN_A                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x01),              \
      OPTION("2 Coins / 1 Credit", 0x02), OPTION("3 Coins / 1 Credit", 0x03)
// Three-bit coinage in bits 0-2. The codes don't count upwards with the price: 0x04 gives two
// credits and 0x02 gives three.
#define COIN_B                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x04),              \
      OPTION("1 Coin  / 3 Credits", 0x02), OPTION("2 Coins / 1 Credit", 0x06),          \
      OPTION("3 Coins / 1 Credit", 0x01), OPTION("4 Coins / 1 Credit", 0x05),           \
      OPTION("5 Coins / 1 Credit", 0x03), OPTION("Free Play", 0x07)
// Differs from COIN_B in one code: 0x06 is four credits for a coin here, and two coins for a
// credit there.
#define COIN_C                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x04),              \
      OPTION("1 Coin  / 3 Credits", 0x02), OPTION("1 Coin  / 4 Credits", 0x06),         \
      OPTION("3 Coins / 1 Credit", 0x01), OPTION("4 Coins / 1 Credit", 0x05),           \
      OPTION("5 Coins / 1 Credit", 0x03), OPTION("Free Play", 0x07)
// COIN_A with the meanings of 0x01 and 0x02 exchanged, so using the wrong one of the two would
// swap "1 Coin  / 2 Credits" with "2 Coins / 1 Credit".
#define COIN_D                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x02),              \
      OPTION("2 Coins / 1 Credit", 0x01), OPTION("3 Coins / 1 Credit", 0x03)
// The codes of COIN_A moved up by three bits, for a game whose coin switches are bits 3-4: 0x01
// becomes 0x08, and 0x03 becomes 0x18.
#define COIN_E                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x08),              \
      OPTION("2 Coins / 1 Credit", 0x10), OPTION("3 Coins / 1 Credit", 0x18)
// Coinage in bits 5-7. It offers the choices of COIN_B, with the three bits in reverse order: 0x20
// is the lowest bit of this field, and its counterpart 0x04 is the highest of that one.
#define COIN_F                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x20),              \
      OPTION("1 Coin  / 3 Credits", 0x40), OPTION("2 Coins / 1 Credit", 0x60),          \
      OPTION("3 Coins / 1 Credit", 0x80), OPTION("4 Coins / 1 Credit", 0xA0),           \
      OPTION("5 Coins / 1 Credit", 0xC0), OPTION("Free Play", 0xE0)
// Agrees with COIN_C on the codes for one coin and on free play, but 0x01, 0x05 and 0x03 cost two,
// three and four coins here instead of three, four and five.
#define COIN_G                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x04),              \
      OPTION("1 Coin  / 3 Credits", 0x02), OPTION("1 Coin  / 4 Credits", 0x06),         \
      OPTION("2 Coins / 1 Credit", 0x01), OPTION("3 Coins / 1 Credit", 0x05),           \
      OPTION("4 Coins / 1 Credit", 0x03), OPTION("Free Play", 0x07)
// The one coinage here that goes up to five credits for a coin, at 0x03.
#define COIN_H                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x06),              \
      OPTION("1 Coin  / 3 Credits", 0x01), OPTION("1 Coin  / 4 Credits", 0x05),         \
      OPTION("1 Coin  / 5 Credits", 0x03), OPTION("2 Coins / 1 Credit", 0x04),          \
      OPTION("3 Coins / 1 Credit", 0x02), OPTION("Free Play", 0x07)
// All bits clear means free play here, and one coin for one credit is 0x01. The tables that use
// this macro therefore give their coin setting a default of 0x01, where the other coinages use
// 0x00.
#define COIN_I                                                                          \
  OPTION("1 Coin  / 1 Credit", 0x01), OPTION("1 Coin  / 2 Credits", 0x06),              \
      OPTION("1 Coin  / 3 Credits", 0x02), OPTION("1 Coin  / 4 Credits", 0x04),         \
      OPTION("2 Coins / 1 Credit", 0x05), OPTION("3 Coins / 1 Credit", 0x03),           \
      OPTION("4 Coins / 1 Credit", 0x07), OPTION("Free Play", 0x00)
// The same codes as COIN_B, listed from the dearest to the cheapest. Only the order of the options
// differs, not what a switch byte means.
#define COIN_J                                                                          \
  OPTION("5 Coins / 1 Credit", 0x03), OPTION("4 Coins / 1 Credit", 0x05),               \
      OPTION("3 Coins / 1 Credit", 0x01), OPTION("2 Coins / 1 Credit", 0x06),           \
      OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x04),          \
      OPTION("1 Coin  / 3 Credits", 0x02), OPTION("Free Play", 0x07)
// The codes of COIN_G in another order, except that 0x07 is five coins for a credit. This coinage
// has no free play.
#define COIN_K                                                                          \
  OPTION("5 Coins / 1 Credit", 0x07), OPTION("4 Coins / 1 Credit", 0x03),               \
      OPTION("3 Coins / 1 Credit", 0x05), OPTION("2 Coins / 1 Credit", 0x01),           \
      OPTION("1 Coin  / 1 Credit", 0x00), OPTION("1 Coin  / 2 Credits", 0x04),          \
      OPTION("1 Coin  / 3 Credits", 0x02), OPTION("1 Coin  / 4 Credits", 0x06)

// The fallback for a CRC that is not in kGameTables. The eight switches can still be set one by
// one, and the default byte is 0x00.
const VsDipEntry kTable0[] = {
    PLAIN(0x01), PLAIN(0x02), PLAIN(0x04), PLAIN(0x08),
    PLAIN(0x10), PLAIN(0x20), PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

// The normal palette needs bit 5 set, so the default byte is 0x20; a byte of zero would choose
// "Wrong".
const VsDipEntry kTable1[] = {
    SETTING("Coin", 0x03, 0x00), COIN_A, END_SETTING,
    PLAIN(0x04), PLAIN(0x08), PLAIN(0x10),
    SETTING("Color Palette", 0x20, 0x20), OPTION("Normal", 0x20), OPTION("Wrong", 0x00), END_SETTING,
    PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

// Two headers carry default bits, 0x0C and 0x80, which makes the default byte 0x8C. The palette
// field is three bits wide, but only five of its eight values have an option.
const VsDipEntry kTable2[] = {
    SETTING("Coin", 0x03, 0x00), COIN_A, END_SETTING,
    SETTING("Max. 1p/in, 2p/in, Min", 0x0C, 0x0C),
    OPTION("2, 1, 3", 0x04), OPTION("2, 2, 4", 0x0C), OPTION("3, 2, 6", 0x00), OPTION("4, 3, 7", 0x08),
    END_SETTING,
    SETTING("Demo Sounds", 0x10, 0x00), OPTION("Off", 0x10), OPTION("On", 0x00), END_SETTING,
    SETTING("Color Palette", 0xE0, 0x80),
    OPTION("Normal", 0x80), OPTION("Wrong 1", 0x00), OPTION("Wrong 2", 0x40), OPTION("Wrong 3", 0x20),
    OPTION("Wrong 4", 0xC0), END_SETTING,
    END_TABLE};

// Default byte 0x08, from the normal difficulty. The bonus life options use bits 6-7, so they step
// by 0x40.
const VsDipEntry kTable3[] = {
    SETTING("Coin", 0x07, 0x00), COIN_B, END_SETTING,
    SETTING("Difficulty", 0x18, 0x08),
    OPTION("Easy", 0x00), OPTION("Normal", 0x08), OPTION("Hard", 0x10), OPTION("Very Hard", 0x18),
    END_SETTING,
    SETTING("Missed par Game", 0x20, 0x00), OPTION("3", 0x00), OPTION("5", 0x20), END_SETTING,
    SETTING("Bonus Life", 0xC0, 0x00),
    OPTION("30000pts", 0x00), OPTION("50000pts", 0x40), OPTION("80000pts", 0x80), OPTION("100000pts", 0xC0),
    END_SETTING,
    END_TABLE};

// The options follow their text, not their bits: four lives is 0x10 and five is 0x08. Demo sounds
// are on when bit 7 is set, which gives the default byte 0x80.
const VsDipEntry kTable4[] = {
    SETTING("Coin", 0x07, 0x00), COIN_C, END_SETTING,
    SETTING("Lives", 0x18, 0x00),
    OPTION("3", 0x00), OPTION("4", 0x10), OPTION("5", 0x08), OPTION("6", 0x18), END_SETTING,
    PLAIN(0x40),
    SETTING("Demo Sounds", 0x80, 0x80), OPTION("Off", 0x00), OPTION("On", 0x80), END_SETTING,
    END_TABLE};

// The default difficulty is "Hard" (0x08), not "Normal" (0x04). With 0x60 for the normal palette
// the default byte is 0x68.
const VsDipEntry kTable5[] = {
    SETTING("Coin", 0x03, 0x00), COIN_D, END_SETTING,
    SETTING("Difficulty", 0x0C, 0x08),
    OPTION("Easy", 0x00), OPTION("Normal", 0x04), OPTION("Hard", 0x08), OPTION("Very Hard", 0x0C),
    END_SETTING,
    PLAIN(0x10),
    SETTING("Color Palette", 0x60, 0x60),
    OPTION("Normal", 0x60), OPTION("Wrong 1", 0x20), OPTION("Wrong 2", 0x40), OPTION("Wrong 3", 0x00),
    END_SETTING,
    PLAIN(0x80),
    END_TABLE};

// Default byte 0x80, from the demo sounds alone. The bonus options are in order of score, so 0x20
// comes before 0x10.
const VsDipEntry kTable6[] = {
    SETTING("Coin", 0x07, 0x00), COIN_B, END_SETTING,
    SETTING("Lives par Coin", 0x08, 0x00), OPTION("3 - 12 Max", 0x00), OPTION("2 - 9 Max", 0x08), END_SETTING,
    SETTING("Bonus", 0x30, 0x00),
    OPTION("30k and every 50k", 0x00), OPTION("50k and every 100k", 0x20),
    OPTION("100k and every 150k", 0x10), OPTION("200k and every 200k", 0x30), END_SETTING,
    SETTING("Difficulty", 0x40, 0x00), OPTION("Normal", 0x00), OPTION("Hard", 0x40), END_SETTING,
    SETTING("Demo Sounds", 0x80, 0x80), OPTION("Off", 0x00), OPTION("On", 0x80), END_SETTING,
    END_TABLE};

// Continuing is allowed while bit 6 is clear, so that switch works the opposite way to "Inverted
// input" below it. Default byte 0x10.
const VsDipEntry kTable7[] = {
    SETTING("Coin", 0x07, 0x00), COIN_B, END_SETTING,
    SETTING("Freestyle Points", 0x08, 0x00), OPTION("Left / Right", 0x00), OPTION("Hold Time", 0x08),
    END_SETTING,
    SETTING("Difficulty", 0x30, 0x10),
    OPTION("Easy", 0x00), OPTION("Normal", 0x10), OPTION("Hard", 0x20), OPTION("Hardest", 0x30),
    END_SETTING,
    SETTING("Allow Continue", 0x40, 0x00), OPTION("No", 0x40), OPTION("Yes", 0x00), END_SETTING,
    SETTING("Inverted input", 0x80, 0x00), OPTION("Off", 0x00), OPTION("On", 0x80), END_SETTING,
    END_TABLE};

// The coin setting sits in bits 3-4, hence COIN_E. Three lives (0x04) and the normal palette
// (0x20) give the default byte 0x24.
const VsDipEntry kTable8[] = {
    PLAIN(0x01), PLAIN(0x02),
    SETTING("Lives", 0x04, 0x04), OPTION("2", 0x00), OPTION("3", 0x04), END_SETTING,
    SETTING("Coin", 0x18, 0x00), COIN_E, END_SETTING,
    SETTING("Color Palette", 0xE0, 0x20),
    OPTION("Normal", 0x20), OPTION("Wrong 1", 0x00), OPTION("Wrong 2", 0x40), OPTION("Wrong 3", 0x80),
    OPTION("Wrong 4", 0xC0), END_SETTING,
    END_TABLE};

// Here the normal palette is 0x00, while kTable5 needs 0x60 for it under the same mask. The
// palette codes can't be carried from one table to another.
const VsDipEntry kTable9[] = {
    SETTING("Coin", 0x03, 0x00), COIN_D, END_SETTING,
    PLAIN(0x04), PLAIN(0x08), PLAIN(0x10),
    SETTING("Color Palette", 0x60, 0x00),
    OPTION("Normal", 0x00), OPTION("Wrong 1", 0x20), OPTION("Wrong 2", 0x40), OPTION("Wrong 3", 0x60),
    END_SETTING,
    PLAIN(0x80),
    END_TABLE};

// There is no coinage in this table, only a free play switch at bit 6. Default byte 0x80.
const VsDipEntry kTable10[] = {
    SETTING("Drop Rate Increases After", 0x03, 0x00),
    OPTION("7 Pills", 0x00), OPTION("8 Pills", 0x01), OPTION("9 Pills", 0x02), OPTION("10 Pills", 0x03),
    END_SETTING,
    SETTING("Virus Level", 0x0C, 0x00),
    OPTION("1", 0x00), OPTION("3", 0x04), OPTION("5", 0x08), OPTION("7", 0x0C), END_SETTING,
    SETTING("Drop Speed Up", 0x30, 0x00),
    OPTION("Slow", 0x00), OPTION("Midium", 0x10), OPTION("Fast", 0x20), OPTION("Fastest", 0x30),
    END_SETTING,
    SETTING("Free Play", 0x40, 0x00), OPTION("Off", 0x00), OPTION("On", 0x40), END_SETTING,
    SETTING("Demo Sounds", 0x80, 0x80), OPTION("Off", 0x00), OPTION("On", 0x80), END_SETTING,
    END_TABLE};

// Default byte 0x08, because three lives needs bit 3 set.
const VsDipEntry kTable11[] = {
    SETTING("Coin", 0x07, 0x00), COIN_B, END_SETTING,
    SETTING("Lives", 0x08, 0x08), OPTION("2", 0x00), OPTION("3", 0x08), END_SETTING,
    SETTING("Bonus", 0x30, 0x00),
    OPTION("100k", 0x00), OPTION("200k", 0x10), OPTION("300k", 0x20), OPTION("400k", 0x30), END_SETTING,
    SETTING("Difficulty", 0x40, 0x00), OPTION("Normal", 0x00), OPTION("Hard", 0x40), END_SETTING,
    PLAIN(0x80),
    END_TABLE};

// The coin setting is in the top three bits, hence COIN_F. Default byte 0x04, from the demo
// sounds.
const VsDipEntry kTable12[] = {
    PLAIN(0x01), PLAIN(0x02),
    SETTING("Demo Sounds", 0x04, 0x04), OPTION("Off", 0x00), OPTION("On", 0x04), END_SETTING,
    PLAIN(0x08), PLAIN(0x10),
    SETTING("Coin", 0xE0, 0x00), COIN_F, END_SETTING,
    END_TABLE};

// The two qualifying times are separate switches, so either half can be hard without the other.
// The default byte is 0x00.
const VsDipEntry kTable13[] = {
    SETTING("Coin", 0x07, 0x00), COIN_G, END_SETTING,
    SETTING("Bonus", 0x18, 0x00),
    OPTION("100k and Every 50k", 0x00), OPTION("Every 100k", 0x10), OPTION("100k Only", 0x08),
    OPTION("None", 0x18), END_SETTING,
    SETTING("1st Half Qualifying Time", 0x20, 0x00), OPTION("Normal", 0x00), OPTION("Hard", 0x20),
    END_SETTING,
    SETTING("2nd Half Qualifying Time", 0x40, 0x00), OPTION("Normal", 0x00), OPTION("Hard", 0x40),
    END_SETTING,
    PLAIN(0x80),
    END_TABLE};

// Three lives is the 0x00 choice, and two lives needs both bits set (0x60), so the default byte
// stays 0x00.
const VsDipEntry kTable14[] = {
    SETTING("Coin", 0x07, 0x00), COIN_G, END_SETTING,
    PLAIN(0x08), PLAIN(0x10),
    SETTING("Lives", 0x60, 0x00),
    OPTION("2", 0x60), OPTION("3", 0x00), OPTION("4", 0x40), OPTION("5", 0x20), END_SETTING,
    PLAIN(0x80),
    END_TABLE};

// The highest lives choice is seven, not six as in kTable4, though both are 0x18.
const VsDipEntry kTable15[] = {
    SETTING("Coin", 0x07, 0x00), COIN_G, END_SETTING,
    SETTING("Lives", 0x18, 0x00),
    OPTION("3", 0x00), OPTION("4", 0x10), OPTION("5", 0x08), OPTION("7", 0x18), END_SETTING,
    SETTING("Difficulty", 0x20, 0x00), OPTION("Normal", 0x00), OPTION("Hard", 0x20), END_SETTING,
    SETTING("Time before the bear", 0x40, 0x00), OPTION("Long", 0x00), OPTION("Short", 0x40), END_SETTING,
    PLAIN(0x80),
    END_TABLE};

// Setting bit 3 or bit 7 lowers the number of lives, so the default byte 0x00 gives the larger
// choice for both.
const VsDipEntry kTable16[] = {
    SETTING("Coin", 0x07, 0x00), COIN_H, END_SETTING,
    SETTING("Lives", 0x08, 0x00), OPTION("2", 0x08), OPTION("3", 0x00), END_SETTING,
    SETTING("Bonus Life", 0x30, 0x00),
    OPTION("100", 0x00), OPTION("150", 0x20), OPTION("200", 0x10), OPTION("250", 0x30), END_SETTING,
    SETTING("Timer", 0x40, 0x00), OPTION("Normal", 0x00), OPTION("Fast", 0x40), END_SETTING,
    SETTING("Continue Lives", 0x80, 0x00), OPTION("3", 0x80), OPTION("4", 0x00), END_SETTING,
    END_TABLE};

// Default byte 0x01, which COIN_I needs for one coin per credit. The ball counts use the same
// codes as the lives in kTable14.
const VsDipEntry kTable17[] = {
    SETTING("Coin", 0x07, 0x01), COIN_I, END_SETTING,
    PLAIN(0x08), PLAIN(0x10),
    SETTING("Balls", 0x60, 0x00),
    OPTION("2", 0x60), OPTION("3", 0x00), OPTION("4", 0x40), OPTION("5", 0x20), END_SETTING,
    SETTING("Ball Speed", 0x80, 0x00), OPTION("Normal", 0x00), OPTION("Fast", 0x80), END_SETTING,
    END_TABLE};

// A larger code does not always mean less time: 0x10 is 250 and 0x08 is 220.
const VsDipEntry kTable18[] = {
    SETTING("Coin", 0x07, 0x00), COIN_G, END_SETTING,
    SETTING("Time", 0x18, 0x00),
    OPTION("280", 0x00), OPTION("250", 0x10), OPTION("220", 0x08), OPTION("200", 0x18), END_SETTING,
    PLAIN(0x20), PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

const VsDipEntry kTable19[] = {
    SETTING("Coin", 0x07, 0x00), COIN_G, END_SETTING,
    SETTING("1st Race Distance", 0x10, 0x00), OPTION("12", 0x00), OPTION("15", 0x10), END_SETTING,
    SETTING("Unknown", 0x10, 0x00), OPTION("Off", 0x00), OPTION("On", 0x20), END_SETTING,
    PLAIN(0x20), PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

// Default byte 0x48: 0x08 for 1000 points and 0x40 for normal difficulty. "Hard" is 0x20, below
// the code for "Normal".
const VsDipEntry kTable20[] = {
    SETTING("Coin", 0x07, 0x00), COIN_G, END_SETTING,
    SETTING("Points Timer", 0x18, 0x08),
    OPTION("600pts", 0x00), OPTION("800pts", 0x10), OPTION("1000pts", 0x08), OPTION("1200pts", 0x18),
    END_SETTING,
    SETTING("Difficulty", 0x60, 0x40),
    OPTION("Easy", 0x00), OPTION("Normal", 0x40), OPTION("Hard", 0x20), OPTION("Hardest", 0x60),
    END_SETTING,
    PLAIN(0x80),
    END_TABLE};

// Instead of a coinage, bit 0 chooses how many credits two players need. The defaults 0x01, 0x04
// and 0x80 add up to 0x85.
const VsDipEntry kTable21[] = {
    SETTING("Credits for 2 Players", 0x01, 0x01), OPTION("1", 0x00), OPTION("2", 0x01), END_SETTING,
    SETTING("Lives", 0x02, 0x00), OPTION("3", 0x00), OPTION("5", 0x02), END_SETTING,
    SETTING("Demo Sounds", 0x04, 0x04), OPTION("Off", 0x00), OPTION("On", 0x04), END_SETTING,
    PLAIN(0x10), PLAIN(0x20),
    SETTING("Color Palette", 0xC0, 0x80),
    OPTION("Normal", 0x80), OPTION("Wrong 1", 0x00), OPTION("Wrong 2", 0x40), OPTION("Wrong 3", 0xC0),
    END_SETTING,
    END_TABLE};

// Default byte 0x88, from three lives and the demo sounds. Bonus 200k is 0x20 and 300k is 0x10,
// the reverse of kTable11.
const VsDipEntry kTable22[] = {
    SETTING("Coin", 0x07, 0x00), COIN_B, END_SETTING,
    SETTING("Lives", 0x08, 0x08), OPTION("3", 0x08), OPTION("4", 0x00), END_SETTING,
    SETTING("Bonus", 0x30, 0x00),
    OPTION("100k", 0x00), OPTION("200k", 0x20), OPTION("300k", 0x10), OPTION("400k", 0x30), END_SETTING,
    SETTING("Difficulty", 0x40, 0x00), OPTION("Normal", 0x00), OPTION("Hard", 0x40), END_SETTING,
    SETTING("Demo Sounds", 0x80, 0x80), OPTION("Off", 0x00), OPTION("On", 0x80), END_SETTING,
    END_TABLE};

// Three lives is bit 3 clear here, while in kTable22 it is bit 3 set. Default byte 0x80.
const VsDipEntry kTable23[] = {
    SETTING("Coin", 0x07, 0x00), COIN_B, END_SETTING,
    SETTING("Lives", 0x08, 0x00), OPTION("3", 0x00), OPTION("2", 0x08), END_SETTING,
    PLAIN(0x10), PLAIN(0x20),
    SETTING("Timer", 0x40, 0x00), OPTION("Normal", 0x00), OPTION("Fast", 0x40), END_SETTING,
    SETTING("Demo Sounds", 0x80, 0x80), OPTION("Off", 0x00), OPTION("On", 0x80), END_SETTING,
    END_TABLE};

// Masks, codes and defaults match kTable3; the order of the coin options and one setting's label
// differ.
const VsDipEntry kTable24[] = {
    SETTING("Coin", 0x07, 0x00), COIN_J, END_SETTING,
    SETTING("Difficulty", 0x18, 0x08),
    OPTION("Easy", 0x00), OPTION("Normal", 0x08), OPTION("Hard", 0x10), OPTION("Very Hard", 0x18),
    END_SETTING,
    SETTING("Misses par Game", 0x20, 0x00), OPTION("3", 0x00), OPTION("5", 0x20), END_SETTING,
    SETTING("Bonus Life", 0xC0, 0x00),
    OPTION("30000pts", 0x00), OPTION("50000pts", 0x40), OPTION("80000pts", 0x80), OPTION("100000pts", 0xC0),
    END_SETTING,
    END_TABLE};

// The same records as kTable0, but its row in kTables has a number of its own, so a caller can
// tell this game from an unlisted one.
const VsDipEntry kTable25[] = {
    PLAIN(0x01), PLAIN(0x02), PLAIN(0x04), PLAIN(0x08),
    PLAIN(0x10), PLAIN(0x20), PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

const VsDipEntry kTable26[] = {
    PLAIN(0x01), PLAIN(0x02), PLAIN(0x04), PLAIN(0x08),
    PLAIN(0x10), PLAIN(0x20), PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

// Differs from kTable28 only in the texts of the starting points; the codes and the default byte
// 0x01 are the same.
const VsDipEntry kTable27[] = {
    SETTING("Coin", 0x07, 0x01), COIN_I, END_SETTING,
    SETTING("Hole Size", 0x08, 0x00), OPTION("Large", 0x00), OPTION("Small", 0x08), END_SETTING,
    SETTING("Points par Stroke", 0x10, 0x00), OPTION("Easier", 0x00), OPTION("Harder", 0x10), END_SETTING,
    SETTING("Starting Points", 0x60, 0x00),
    OPTION("10", 0x00), OPTION("13", 0x40), OPTION("16", 0x20), OPTION("20", 0x60), END_SETTING,
    SETTING("Difficulty Vs. Computer", 0x80, 0x00), OPTION("Easy", 0x00), OPTION("Hard", 0x80), END_SETTING,
    END_TABLE};

const VsDipEntry kTable28[] = {
    SETTING("Coin", 0x07, 0x01), COIN_I, END_SETTING,
    SETTING("Hole Size", 0x08, 0x00), OPTION("Large", 0x00), OPTION("Small", 0x08), END_SETTING,
    SETTING("Points par Stroke", 0x10, 0x00), OPTION("Easier", 0x00), OPTION("Harder", 0x10), END_SETTING,
    SETTING("Starting Points", 0x60, 0x00),
    OPTION("300", 0x00), OPTION("400", 0x40), OPTION("500", 0x20), OPTION("600", 0x60), END_SETTING,
    SETTING("Difficulty Vs. Computer", 0x80, 0x00), OPTION("Easy", 0x00), OPTION("Hard", 0x80), END_SETTING,
    END_TABLE};

// Default byte 0x08, for three lives.
const VsDipEntry kTable29[] = {
    SETTING("Coin", 0x07, 0x00), COIN_G, END_SETTING,
    SETTING("Lives", 0x08, 0x08), OPTION("2", 0x00), OPTION("3", 0x08), END_SETTING,
    PLAIN(0x10), PLAIN(0x20), PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

// Three lives is 0x00 and two is 0x10, so the default byte 0x00 does not stand for the smallest
// choice.
const VsDipEntry kTable30[] = {
    SETTING("Coin", 0x07, 0x00), COIN_K, END_SETTING,
    SETTING("Lives", 0x18, 0x00),
    OPTION("2", 0x10), OPTION("3", 0x00), OPTION("4", 0x08), OPTION("5", 0x18), END_SETTING,
    PLAIN(0x20), PLAIN(0x40), PLAIN(0x80),
    END_TABLE};

// GetVsDipTable indexes this array by position and doesn't search the number field, so row n has
// to hold table n. A row put in the middle would move the later games to the wrong tables.
const VsDipTable kTables[] = {
    {0, kTable0},   {1, kTable1},   {2, kTable2},   {3, kTable3},   {4, kTable4},   {5, kTable5},
    {6, kTable6},   {7, kTable7},   {8, kTable8},   {9, kTable9},   {10, kTable10}, {11, kTable11},
    {12, kTable12}, {13, kTable13}, {14, kTable14}, {15, kTable15}, {16, kTable16}, {17, kTable17},
    {18, kTable18}, {19, kTable19}, {20, kTable20}, {21, kTable21}, {22, kTable22}, {23, kTable23},
    {24, kTable24}, {25, kTable25}, {26, kTable26}, {27, kTable27}, {28, kTable28}, {29, kTable29},
    {30, kTable30},
};

// One row of the lookup from game CRC to switch table. Several rows may name the same table.
struct GameTable {
  uint32_t crc;
  // Index into kTables, used without a range check, so it has to be 0 to 30.
  int table;
};

// The rows are grouped by table, but the search doesn't rely on any order. A new game with known
// switches needs only a row here; if a CRC were entered twice, the first row would count.
const GameTable kGameTables[] = {
    {0x9818F656, 1},  {0x98CFE016, 1},  {0xEB2DBA63, 1},  {0x135ADF7C, 2},  {0xED588F00, 3},
    {0x16D3F469, 4},  {0x8850924B, 5},  {0x8C0C2DF5, 6},  {0x70901B25, 7},  {0xCF36261E, 8},
    {0xE1AA8214, 9},  {0xD5D7EAC4, 10}, {0xFFBEF374, 11}, {0xE2C0A2BE, 12}, {0x29155E0C, 13},
    {0xCBE85490, 13}, {0x07138C06, 14}, {0x43A357EF, 15}, {0x4BF3972D, 16}, {0x737DD1BF, 16},
    {0x8192C804, 16}, {0x8B60CC58, 16}, {0xE528F651, 17}, {0xEC461DB9, 17}, {0x0B65A917, 18},
    {0x8A6A9848, 18}, {0xAE8063EF, 19}, {0x46914E3E, 20}, {0x70433F2C, 21}, {0x8D15A6E6, 21},
    {0xD99A2087, 22}, {0x1E438D52, 23}, {0xFF5135A3, 24}, {0x17AE56BE, 25}, {0x66BB838F, 26},
    {0x9924980A, 26}, {0xF9D3B0A3, 26}, {0x86167220, 27}, {0xCC2C4B5D, 27}, {0xA93A5AEE, 28},
    {0xC99EC059, 29}, {0xCA85E56D, 30},
};

}  // namespace

// Never returns null. The result points into static data, so it stays valid for the whole run and
// must not be freed.
const VsDipTable* GetVsDipTable(uint32_t gameCrc) {
  for (const GameTable& row : kGameTables) {
    if (row.crc == gameCrc) return &kTables[row.table];
  }
  return &kTables[0];
}

// Walks the records once and ORs together the low bytes of the headers. For kTable2 the headers
// are 0x0300, 0x0C0C, 0x1000 and 0xE080, which gives 0x8C. The table must not be null.
uint8_t GetVsDipDefault(const VsDipTable* table) {
  uint8_t result = 0;
  // Headers and options have the same type, so only the position tells them apart: a header is the
  // first record of the list or the first after an END_SETTING.
  bool atHeader = true;
  // Both fields must be zero to stop. An option such as "Off" has value 0 but a text, and
  // END_SETTING has no text but the value 0xFF, so neither ends the walk.
  for (const VsDipEntry* e = table->entries; e->text || e->value; e++) {
    // Only the value is tested, so an option whose bits were 0xFF would be taken for the end of
    // its setting.
    if (e->value == 0xFF) {
      atHeader = true;
      continue;
    }
    // The cast drops the mask in the high byte. Options are skipped, since their bits are choices
    // and would otherwise all be ORed into the result.
    if (atHeader) result |= uint8_t(e->value & 0xFF);
    atHeader = false;
  }
  return result;
}

// An unlisted CRC goes through kTable0 and gives 0x00.
uint8_t GetVsDipDefault(uint32_t gameCrc) { return GetVsDipDefault(GetVsDipTable(gameCrc)); }
