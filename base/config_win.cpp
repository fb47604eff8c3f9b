// Loading and saving the configuration through the profile functions.
//
// Load reads every key with the field's current value as its default, so an
// absent key, a structure of another size or an empty string keeps what the
// field held. Older layouts of the file are converted on the way in; Save
// always writes the current layout.
#include <cstdio>
#include <cstring>

#include "base/config.h"
#include "base/profile.h"

namespace {

// The field serves as both the fallback and the destination, so it has to hold its default before
// the call. An absent key writes the same value back and changes nothing.
void ReadInt(const char* section, const char* key, int32_t& field) {
  field = Profile::GetInt(section, key, field);
}

// 0/1 fields: any nonzero value counts as on.
void ReadFlag(const char* section, const char* key, int32_t& field) {
  // The result is normalised even when the key is absent, because the fallback passes through the
  // same test. A stored -1 or 7 becomes 1, and so does a field that held 5 beforehand. Code that
  // compares the field with 1 can rely on this.
  field = Profile::GetInt(section, key, field) != 0 ? 1 : 0;
}

// Reads a value stored as raw bytes. T is filled by memcpy, so it has to be trivially copyable:
// plain numbers, arrays of them, or simple structures without pointers to owned data.
template <typename T>
void ReadStruct(const char* section, const char* key, T& field) {
  // The bytes land in a scratch buffer first, so a read that fails part way cannot leave the field
  // half old and half new.
  unsigned char scratch[sizeof(T)];
  // The size passed here is what rejects a structure from a file with another layout. In that case
  // the field is left exactly as it was.
  if (Profile::GetStruct(section, key, scratch, sizeof scratch)) {
    std::memcpy(&field, scratch, sizeof scratch);
  }
}

// Through a 260-character scratch buffer: only a non-empty value replaces
// the field, so an empty key keeps the default.
template <size_t N>
void ReadText(const char* section, const char* key, char (&field)[N]) {
  // N is deduced from the array itself, so a plain char pointer does not compile here. The check
  // guarantees that the longest scratch string, 259 characters plus its terminator, fits the field
  // whatever its real size is.
  static_assert(N >= kConfigPathSize, "text fields hold at least 260 characters");
  char scratch[kConfigPathSize] = {};
  if (Profile::GetString(section, key, scratch, sizeof scratch)) {
    // Forces a terminator into the last byte so that the strlen below stops inside the buffer even
    // if the value filled it completely.
    scratch[kConfigPathSize - 1] = '\0';
    // The copy below moves only strlen bytes, without a terminator. Clearing the whole field first
    // supplies that terminator and also removes the tail of a longer earlier value: "C:\roms" over
    // "C:\old\games" leaves nothing of the old text behind.
    std::memset(field, 0, N);
    std::memcpy(field, scratch, std::strlen(scratch));
  }
}

// Straight into the field with an empty default: an absent key empties it.
template <size_t N>
void ReadTextDirect(const char* section, const char* key, char (&field)[N]) {
  // Clearing comes before the read, so the earlier content never survives, unlike in ReadText. The
  // result of GetString is not needed: a read that stores nothing leaves an empty string.
  std::memset(field, 0, N);
  Profile::GetString(section, key, field, static_cast<int>(N));
  // Limits the text to N - 1 characters, whatever the read put into the last byte.
  field[N - 1] = '\0';
}

// The reference parameter matters for arrays: T is then the whole array and sizeof counts all its
// bytes, where a pointer parameter would give only the size of a pointer. The bytes in memory are
// the file format, so changing the size of such a field makes ReadStruct ignore the entries saved
// before the change.
template <typename T>
void WriteStruct(const char* section, const char* key, const T& field) {
  Profile::WriteStruct(section, key, &field, sizeof field);
}

// A key set stored as "Keys" in one of the older sizes. Each form is tried
// from the largest; the first that reads wins, and codes it does not give
// keep their current values.
enum KeyForms : unsigned {
  // The numbers in the names are sizes in bytes, and a code takes two bytes: 128 bytes are 64
  // codes, 64 are 32, 40 are 20 and 20 are 10. The values are separate bits so that a caller can
  // combine the forms its section may contain.
  kForm128 = 1,
  kForm64Mirror = 2,  // 32 codes: 0-31 in place, 16-31 again as 32-47
  kForm64Split = 4,   // 32 codes: 0-15 in place, 16-31 to 32-47
  kForm40 = 8,        // ten buttons and their ten alternates
  kForm20 = 16,       // ten buttons, no alternates
};

constexpr int kMicrophoneMoves = 1;  // controller 2: the old Select slot held the microphone

// The caller's array has to hold at least 64 codes, since the largest form copies 128 bytes into
// it. The stored size alone tells the forms apart, except for the two 64-byte layouts, which look
// the same in the file; there the caller's bit decides. When no permitted form matches, the keys
// stay untouched.
void ReadKeys(const char* section, uint16_t* keys, unsigned forms, int flags = 0) {
  // Left uninitialised on purpose of the control flow below: each branch uses it only after its
  // own GetStruct has succeeded, and only up to the number of codes that form contains.
  uint16_t b[kKeySetSize];
  if ((forms & kForm128) && Profile::GetStruct(section, "Keys", b, 128)) {
    std::memcpy(keys, b, 128);
    return;
  }
  if ((forms & (kForm64Mirror | kForm64Split)) && Profile::GetStruct(section, "Keys", b, 64)) {
    // If both 64-byte bits were given, the mirrored layout would win. The callers in Load pass at
    // most one of them.
    if (forms & kForm64Mirror) {
      for (int i = 0; i < 32; ++i) keys[i] = b[i];
    } else {
      // Only the first 16 codes are stored in place, so entries 16-31 keep their current values.
      // Stored code 20 ends up in entry 36 alone, whereas the mirrored layout puts it in both 20
      // and 36.
      for (int i = 0; i < 16; ++i) keys[i] = b[i];
    }
    // Common to both layouts: stored codes 16-31 go to entries 32-47. Entries from 48 upward are
    // not in this form and keep what they held.
    for (int i = 16; i < 32; ++i) keys[i + 16] = b[i];
    return;
  }
  if ((forms & kForm40) && Profile::GetStruct(section, "Keys", b, 40)) {
    // The file holds the ten buttons first and then their alternates, so button 3 comes from b[3]
    // and its alternate from b[13].
    for (int i = 0; i < 10; ++i) {
      keys[i] = b[i];
      keys[i + kAlternateOffset] = b[i + 10];
    }
    // This has to follow the loop, because it overrides entries the loop may just have filled.
    // Codes 8 and 18 are the same button's main and alternate code (18 = 10 + 8), so both move to
    // the microphone and both Select entries are cleared; otherwise one key would trigger both.
    if (flags & kMicrophoneMoves) {
      keys[kPadMicrophone] = b[8];
      keys[kPadSelect] = 0;
      keys[kPadMicrophone + kAlternateOffset] = b[18];
      keys[kPadSelect + kAlternateOffset] = 0;
    }
    return;
  }
  if ((forms & kForm20) && Profile::GetStruct(section, "Keys", b, 20)) {
    // This form has no alternates, so the entries from kAlternateOffset on keep their current
    // values. For the same reason only the main Select code is moved below.
    for (int i = 0; i < 10; ++i) keys[i] = b[i];
    if (flags & kMicrophoneMoves) {
      keys[kPadMicrophone] = b[8];
      keys[kPadSelect] = 0;
    }
  }
}

// The older single JoyAxisDisable setting 1-6 stood for these masks of all
// joysticks.
constexpr uint16_t kOldAxisMasks[6] = {0x3F, 0x3E, 0x3C, 0x38, 0x30, 0x20};

// The position in this list is the index into controller.ExpansionKeys, and Load and Save both use
// it. Reordering the names would hand one device's keys to another, and changing a spelling would
// lose the keys already stored under it.
const char* const kExpansionSections[4] = {"Crazy Climber", "Family Trainer", "Exciting Boxing",
                                           "Mahjang"};

// Brings a count into 0-16: -3 becomes 0, 40 becomes 16, and 16 itself is kept.
int ClampCount(int32_t count) { return count < 0 ? 0 : count > 16 ? 16 : count; }

}  // namespace

// Works on top of the values the object already holds, so defaults have to be set before the call.
// Where a setting has an older form, the order of reads within its section matters: the conversion
// either looks at what was read just before or supplies the fallback for the newer key.
void Config::Load() {
  // Shared by all numbered keys below. The longest, such as "RecentPort15", needs 12 characters
  // and a terminator.
  char key[32];

  // General.
  const char* s = "General";
  ReadInt(s, "DoubleExecute", general.DoubleExecute);
  ReadInt(s, "StartupLauncher", general.StartupLauncher);
  ReadInt(s, "WindowZoom", general.WindowZoom);
  ReadStruct(s, "WindowPos", general.WindowPos);
  ReadStruct(s, "SearchDialogPos", general.SearchDialogPos);
  ReadStruct(s, "PatternViewPos", general.PatternViewPos);
  ReadStruct(s, "NameTableViewPos", general.NameTableViewPos);
  ReadStruct(s, "PaletteViewPos", general.PaletteViewPos);
  ReadStruct(s, "MemoryViewPos", general.MemoryViewPos);
  ReadStruct(s, "BarcodePos", general.BarcodePos);
  ReadStruct(s, "PaletteEditPos", general.PaletteEditPos);
  ReadInt(s, "ScreenZoom", general.ScreenZoom);
  ReadInt(s, "NoJoystickID", general.NoJoystickID);
  ReadInt(s, "JoyAxisDisable", general.JoyAxisDisable);
  // Zero means the masks are stored individually. Any other value marks the older single setting,
  // and then JoyAxisSetting is not read from the file at all.
  if (general.JoyAxisDisable == 0) {
    ReadStruct(s, "JoyAxisSetting", general.JoyAxisSetting);
  } else {
    const int old = general.JoyAxisDisable;
    // A setting n from 1 to 6 gives a mask with bits n - 1 to 5 set: 1 gives 0x3F, 3 gives 0x3C
    // and 6 gives 0x20. The range test also protects the table index; a value outside it, such as
    // 9 or -1, gives mask 0.
    const uint16_t mask = old >= 1 && old <= 6 ? kOldAxisMasks[old - 1] : 0;
    for (uint16_t& m : general.JoyAxisSetting) m = mask;
    // Marks the conversion as done. The next Save writes 0 together with the masks, so the
    // following Load reads the masks themselves and later changes to single joysticks are not
    // overwritten.
    general.JoyAxisDisable = 0;
  }

  // Path.
  s = "Path";
  ReadInt(s, "RomPathUse", path.RomPathUse);
  ReadInt(s, "SavePathUse", path.SavePathUse);
  ReadInt(s, "StatePathUse", path.StatePathUse);
  ReadInt(s, "SnapshotPathUse", path.SnapshotPathUse);
  ReadInt(s, "MoviePathUse", path.MoviePathUse);
  ReadInt(s, "WavePathUse", path.WavePathUse);
  ReadInt(s, "CheatPathUse", path.CheatPathUse);
  ReadInt(s, "IpsPathUse", path.IpsPathUse);
  ReadText(s, "RomPath", path.RomPath);
  ReadText(s, "SavePath", path.SavePath);
  ReadText(s, "StatePath", path.StatePath);
  ReadText(s, "SnapshotPath", path.SnapshotPath);
  ReadText(s, "MoviePath", path.MoviePath);
  ReadText(s, "WavePath", path.WavePath);
  ReadText(s, "CheatPath", path.CheatPath);
  ReadText(s, "IpsPath", path.IpsPath);

  // Emulation.
  s = "Emulation";
  ReadInt(s, "IllegalOp", emulation.IllegalOp);
  ReadInt(s, "AutoFrameSkip", emulation.AutoFrameSkip);
  ReadInt(s, "Throttle", emulation.Throttle);
  ReadInt(s, "ThrottleFPS", emulation.ThrottleFPS);
  ReadInt(s, "Background", emulation.Background);
  ReadInt(s, "Priority", emulation.Priority);
  ReadInt(s, "FourPlayer", emulation.FourPlayer);
  ReadInt(s, "CrcCheck", emulation.CrcCheck);
  ReadInt(s, "DiskThrottle", emulation.DiskThrottle);
  ReadInt(s, "LoadFullscreen", emulation.LoadFullscreen);
  ReadInt(s, "PNGsnapshot", emulation.PNGsnapshot);
  ReadInt(s, "AutoIPS", emulation.AutoIPS);

  // Graphics.
  s = "Graphics";
  ReadInt(s, "Aspect", graphics.Aspect);
  ReadInt(s, "SpriteMax", graphics.SpriteMax);
  ReadInt(s, "AllLine", graphics.AllLine);
  ReadInt(s, "FPSDisp", graphics.FPSDisp);
  ReadInt(s, "TVFrameMode", graphics.TVFrameMode);
  ReadInt(s, "ScanlineMode", graphics.ScanlineMode);
  ReadInt(s, "ScanlineColor", graphics.ScanlineColor);
  ReadInt(s, "SyncDraw", graphics.SyncDraw);
  ReadInt(s, "MaxZoom", graphics.MaxZoom);
  ReadInt(s, "LeftClip", graphics.LeftClip);
  ReadInt(s, "WindowVSync", graphics.WindowVSync);
  ReadInt(s, "SyncNoSleep", graphics.SyncNoSleep);
  ReadInt(s, "DiskAccessLamp", graphics.DiskAccessLamp);
  ReadInt(s, "DoubleSize", graphics.DoubleSize);
  ReadInt(s, "SystemMemory", graphics.SystemMemory);
  ReadInt(s, "UseHEL", graphics.UseHEL);
  ReadInt(s, "NoSquareList", graphics.NoSquareList);
  ReadInt(s, "GraphicsFilter", graphics.GraphicsFilter);
  ReadInt(s, "DisplayWidth", graphics.DisplayWidth);
  ReadInt(s, "DisplayHeight", graphics.DisplayHeight);
  ReadInt(s, "DisplayDepth", graphics.DisplayDepth);
  ReadInt(s, "DisplayRate", graphics.DisplayRate);
  ReadInt(s, "PaletteUse", graphics.PaletteUse);
  ReadText(s, "PaletteFile", graphics.PaletteFile);

  // Sound.
  s = "Sound";
  ReadInt(s, "Enable", sound.Enable);
  ReadInt(s, "SamplingRate", sound.SamplingRate);
  ReadInt(s, "SamplingBits", sound.SamplingBits);
  ReadInt(s, "BufferSize", sound.BufferSize);
  ReadInt(s, "FilterType", sound.FilterType);
  ReadInt(s, "ChangeTone", sound.ChangeTone);
  ReadInt(s, "DisableVolumeEffect", sound.DisableVolumeEffect);
  ReadInt(s, "ExtraSoundEnable", sound.ExtraSoundEnable);
  ReadStruct(s, "Volume", sound.Volume);

  // ShortCut. Key names are looked up without regard to case, so "Tbl05"
  // finds what Save wrote as "TBL05".
  s = "ShortCut";
  // The table is stored in 32 rows of 16 codes, 32 bytes each. Row 5 fills entries 80 to 95. A row
  // that is absent or has another size leaves its own 16 entries alone without affecting the
  // others.
  for (int n = 0; n < 32; ++n) {
    uint16_t codes[16];
    std::snprintf(key, sizeof key, "Tbl%02d", n);
    if (Profile::GetStruct(s, key, codes, sizeof codes)) {
      std::memcpy(&shortcut.Tbl[16 * n], codes, sizeof codes);
    }
  }
  // Save writes this key as 1, so a file without it has not been saved with the newer bindings.
  // The step has to come after the rows are read, since it examines the loaded codes. Without the
  // marker, a user who cleared one of these three entries would get the binding back at each
  // start.
  if (Profile::GetInt(s, "QuenatrixTBindings", 0) == 0) {
    // A file of an older version: bring three bindings up to date.
    uint16_t* t = shortcut.Tbl;
    // An entry is replaced only if it is empty or, here, still holds the old combination. Any
    // other binding chosen by the user stays.
    if (t[5] == 0 || t[5] == (kShortcutCtrl | 0x1E)) t[5] = 0x14;  // Ctrl+A became T
    if (t[6] == 0) t[6] = kShortcutCtrl | 0x25;                     // Ctrl+K
    if (t[7] == 0) t[7] = kShortcutCtrl | 0x32;                     // Ctrl+M
  }

  // Controllers and key sets.
  for (int pad = 0; pad < 4; ++pad) {
    char section[32];
    std::snprintf(section, sizeof section, "Controller %d", pad + 1);
    // The section number is one higher than the index, so pad 1 is "Controller 2", the only one
    // whose older forms need the microphone moved. The 128-byte form already has a separate
    // microphone entry and is copied without that step.
    ReadKeys(section, controller.Keys[pad], kForm128 | kForm64Mirror | kForm40 | kForm20,
             pad == 1 ? kMicrophoneMoves : 0);
    ReadStruct(section, "Rapid", controller.Rapid[pad]);
  }
  for (int set = 0; set < 4; ++set) {
    // These sections use the split meaning of the 64-byte form, not the mirrored one of the
    // controllers. The two cannot be told apart by size, so exchanging the bits would misplace
    // codes without any read failing.
    ReadKeys(kExpansionSections[set], controller.ExpansionKeys[set],
             kForm128 | kForm64Split | kForm40 | kForm20);
  }
  // The 20-byte form is not accepted here, and the VS-Unisystem section below accepts only the
  // current size. An entry of any other size leaves the current keys in place.
  ReadKeys("NSF controller", controller.NsfControllerKeys, kForm128 | kForm64Split | kForm40);
  ReadKeys("VS-Unisystem", controller.VsUnisystemKeys, kForm128);

  // Movie.
  s = "Movie";
  ReadStruct(s, "UsePlayer", movie.UsePlayer);
  ReadInt(s, "ResetRec", movie.ResetRec);
  ReadInt(s, "Rerecord", movie.Rerecord);
  ReadInt(s, "LoopPlay", movie.LoopPlay);
  ReadInt(s, "PadDisplay", movie.PadDisplay);
  ReadInt(s, "TimeDisplay", movie.TimeDisplay);
  ReadInt(s, "AutoOffline", movie.AutoOffline);
  ReadInt(s, "AutoNetplay", movie.AutoNetplay);
  ReadInt(s, "AutoKaillera", movie.AutoKaillera);
  ReadInt(s, "RecordChat", movie.RecordChat);
  ReadInt(s, "PlayChat", movie.PlayChat);
  ReadInt(s, "ChatWindow", movie.ChatWindow);
  ReadInt(s, "LiveChat", movie.LiveChat);

  // Launcher. The older "ColumnSort" held the widths and wins over
  // "ColumnWidth".
  s = "Launcher";
  ReadStruct(s, "WindowPos", launcher.WindowPos);
  ReadStruct(s, "ColumnView", launcher.ColumnView);
  ReadStruct(s, "ColumnOrder", launcher.ColumnOrder);
  ReadStruct(s, "ColumnWidth", launcher.ColumnWidth);
  ReadInt(s, "ListSelect", launcher.ListSelect);
  ReadInt(s, "SortDir", launcher.SortDir);
  ReadInt(s, "SortType", launcher.SortType);
  // Has to stay after the ColumnWidth read, because both fill the same field and the last
  // successful read wins. If this key is absent or of another size, the widths read above remain.
  ReadStruct(s, "ColumnSort", launcher.ColumnWidth);
  ReadStruct(s, "FolderUse", launcher.FolderUse);
  for (int i = 0; i < 16; ++i) {
    std::snprintf(key, sizeof key, "Folder%02d", i);
    ReadText(s, key, launcher.Folder[i]);
  }
  ReadText(s, "LastSelect", launcher.LastSelect);
  ReadInt(s, "ActivePause", launcher.ActivePause);

  // ExtraSound, in clip order.
  s = "ExtraSound";
  for (int i = 0; i < 16; ++i) {
    std::snprintf(key, sizeof key, "Moepro%02d", i);
    ReadText(s, key, extraSound.Moepro[i]);
  }
  for (int i = 0; i < 19; ++i) {
    std::snprintf(key, sizeof key, "Moetennis%02d", i);
    ReadText(s, key, extraSound.Moetennis[i]);
  }
  for (int i = 0; i < 3; ++i) {
    std::snprintf(key, sizeof key, "DiskSound%02d", i);
    ReadText(s, key, extraSound.DiskSound[i]);
  }

  // Netplay.
  s = "Netplay";
  ReadStruct(s, "ChatPos", netplay.ChatPos);
  ReadText(s, "NickName", netplay.NickName);
  ReadInt(s, "TransferROM", netplay.TransferROM);
  ReadInt(s, "TransferState", netplay.TransferState);
  ReadInt(s, "KailleraTransferState", netplay.KailleraTransferState);
  ReadInt(s, "SameInputDelay", netplay.SameInputDelay);
  ReadInt(s, "BackBuffer", netplay.BackBuffer);
  ReadInt(s, "InputDelay1", netplay.InputDelay1);
  ReadInt(s, "GuestInputDelay", netplay.GuestInputDelay);
  ReadInt(s, "MaxPlayers", netplay.MaxPlayers);
  // The fallback -1 stands for an absent key. The cast turns negative numbers into very large
  // ones, so one comparison rejects both ends: 0, 1 and 2 are taken, while -1 and 3 leave the
  // field as it was.
  const int encryption = Profile::GetInt(s, "Encryption", -1);
  if (static_cast<unsigned>(encryption) <= 2) netplay.Encryption = encryption;
  // The fallback is 0 here, so an absent key sets the field to 0. Only a stored value outside 0-2
  // keeps what the field held.
  const int rootInterval = Profile::GetInt(s, "RootUpdateInterval", 0);
  if (static_cast<unsigned>(rootInterval) <= 2) netplay.RootUpdateInterval = rootInterval;
  // This flag and the next fall back to a fixed 0 rather than to the field, so an absent key
  // switches them off even if they were on before the call.
  netplay.UseManagedRoots = Profile::GetInt(s, "UseManagedRoots", 0) != 0 ? 1 : 0;
  netplay.UseFallbackEntropy = Profile::GetInt(s, "UseFallbackEntropy", 0) != 0 ? 1 : 0;
  // A file that asks for encryption but predates the force flag forces it.
  const int forceDefault = encryption == 1 || encryption == 2 ? 1 : 0;
  // The fallback comes from the number in the file, not from netplay.Encryption. With Encryption=2
  // and no force key the result is 1; with no Encryption key (-1), or with 0 or 3, it is 0. A
  // stored ForceEncryption wins in every case, including an explicit 0.
  netplay.ForceEncryption = Profile::GetInt(s, "ForceEncryption", forceDefault) != 0 ? 1 : 0;
  ReadTextDirect(s, "WaitingGameDirectory", netplay.WaitingGameDirectory);
  ReadFlag(s, "UdpNetplay", netplay.UdpNetplay);
  ReadFlag(s, "DirectoryTls", netplay.DirectoryTls);
  // The older single cipher choice 1-3 becomes one bit of the set.
  const int oldCipher = Profile::GetInt(s, "PreferredCipher", 0);
  // Choice 1 becomes 1, choice 2 becomes 2 and choice 3 becomes 4; anything else gives an empty
  // set. The range test also keeps the shift count from going negative.
  const int cipherDefault = oldCipher >= 1 && oldCipher <= 3 ? 1 << (oldCipher - 1) : 0;
  // The converted choice is only the fallback, so a stored PreferredCiphers wins even when it is
  // 0.
  netplay.PreferredCiphers = Profile::GetInt(s, "PreferredCiphers", cipherDefault);
  netplay.DisallowedCiphers = Profile::GetInt(s, "DisallowedCiphers", 0);
  netplay.PreferredKeyExchangeGroups = Profile::GetInt(s, "PreferredKeyExchangeGroups", 0);
  netplay.DisallowedKeyExchangeGroups = Profile::GetInt(s, "DisallowedKeyExchangeGroups", 0);
  // Both of these are emptied when their key is absent, so a name held from before the call does
  // not survive Load.
  ReadTextDirect(s, "NetplayCertificate", netplay.NetplayCertificate);
  ReadTextDirect(s, "NetplayPrivateKey", netplay.NetplayPrivateKey);
  // The lists hold 16 entries; a larger count from a hand-edited file is
  // cut so that no user of the count runs past them.
  ReadInt(s, "RecnetPortNum", netplay.RecnetPortNum);
  // The count has to be cut before the loop, which uses it as the limit for indexing the list.
  netplay.RecnetPortNum = ClampCount(netplay.RecnetPortNum);
  // Only the entries within the count are read. With a count of 3, RecentPort00 to RecentPort02
  // are looked up and the other 13 entries keep their content.
  for (int i = 0; i < netplay.RecnetPortNum; ++i) {
    std::snprintf(key, sizeof key, "RecentPort%02d", i);
    ReadText(s, key, netplay.RecentPort[i]);
  }
  ReadInt(s, "RecnetHostNum", netplay.RecnetHostNum);
  netplay.RecnetHostNum = ClampCount(netplay.RecnetHostNum);
  for (int i = 0; i < netplay.RecnetHostNum; ++i) {
    std::snprintf(key, sizeof key, "RecentHost%02d", i);
    ReadText(s, key, netplay.RecentHost[i]);
  }
}

// Writes the fields as they stand, without range checks; Load does its checks when the values come
// back. Key and section names have to agree with those in Load, or a setting silently returns to
// its default at the next start.
void Config::Save() const {
  char key[32];

  const char* s = "General";
  Profile::WriteInt(s, "DoubleExecute", general.DoubleExecute);
  Profile::WriteInt(s, "StartupLauncher", general.StartupLauncher);
  Profile::WriteInt(s, "WindowZoom", general.WindowZoom);
  WriteStruct(s, "WindowPos", general.WindowPos);
  Profile::WriteInt(s, "ScreenZoom", general.ScreenZoom);
  WriteStruct(s, "SearchDialogPos", general.SearchDialogPos);
  WriteStruct(s, "PatternViewPos", general.PatternViewPos);
  WriteStruct(s, "NameTableViewPos", general.NameTableViewPos);
  WriteStruct(s, "PaletteViewPos", general.PaletteViewPos);
  WriteStruct(s, "MemoryViewPos", general.MemoryViewPos);
  WriteStruct(s, "BarcodePos", general.BarcodePos);
  WriteStruct(s, "PaletteEditPos", general.PaletteEditPos);
  // After a Load this is 0, which makes the next Load take the masks written below. A nonzero
  // value here would cause them to be replaced by a converted one.
  Profile::WriteInt(s, "JoyAxisDisable", general.JoyAxisDisable);
  WriteStruct(s, "JoyAxisSetting", general.JoyAxisSetting);
  Profile::WriteInt(s, "NoJoystickID", general.NoJoystickID);

  s = "Path";
  Profile::WriteInt(s, "RomPathUse", path.RomPathUse);
  Profile::WriteInt(s, "SavePathUse", path.SavePathUse);
  Profile::WriteInt(s, "StatePathUse", path.StatePathUse);
  Profile::WriteInt(s, "SnapshotPathUse", path.SnapshotPathUse);
  Profile::WriteInt(s, "MoviePathUse", path.MoviePathUse);
  Profile::WriteInt(s, "WavePathUse", path.WavePathUse);
  Profile::WriteInt(s, "CheatPathUse", path.CheatPathUse);
  Profile::WriteInt(s, "IpsPathUse", path.IpsPathUse);
  Profile::WriteString(s, "RomPath", path.RomPath);
  Profile::WriteString(s, "SavePath", path.SavePath);
  Profile::WriteString(s, "StatePath", path.StatePath);
  Profile::WriteString(s, "SnapshotPath", path.SnapshotPath);
  Profile::WriteString(s, "MoviePath", path.MoviePath);
  Profile::WriteString(s, "WavePath", path.WavePath);
  Profile::WriteString(s, "CheatPath", path.CheatPath);
  Profile::WriteString(s, "IpsPath", path.IpsPath);

  s = "Emulation";
  Profile::WriteInt(s, "IllegalOp", emulation.IllegalOp);
  Profile::WriteInt(s, "AutoFrameSkip", emulation.AutoFrameSkip);
  Profile::WriteInt(s, "Throttle", emulation.Throttle);
  Profile::WriteInt(s, "ThrottleFPS", emulation.ThrottleFPS);
  Profile::WriteInt(s, "Background", emulation.Background);
  Profile::WriteInt(s, "Priority", emulation.Priority);
  Profile::WriteInt(s, "FourPlayer", emulation.FourPlayer);
  Profile::WriteInt(s, "CrcCheck", emulation.CrcCheck);
  Profile::WriteInt(s, "DiskThrottle", emulation.DiskThrottle);
  Profile::WriteInt(s, "LoadFullscreen", emulation.LoadFullscreen);
  Profile::WriteInt(s, "PNGsnapshot", emulation.PNGsnapshot);
  Profile::WriteInt(s, "AutoIPS", emulation.AutoIPS);

  s = "Graphics";
  Profile::WriteInt(s, "Aspect", graphics.Aspect);
  Profile::WriteInt(s, "SpriteMax", graphics.SpriteMax);
  Profile::WriteInt(s, "AllLine", graphics.AllLine);
  Profile::WriteInt(s, "FPSDisp", graphics.FPSDisp);
  Profile::WriteInt(s, "TVFrameMode", graphics.TVFrameMode);
  Profile::WriteInt(s, "ScanlineMode", graphics.ScanlineMode);
  Profile::WriteInt(s, "ScanlineColor", graphics.ScanlineColor);
  Profile::WriteInt(s, "SyncDraw", graphics.SyncDraw);
  Profile::WriteInt(s, "MaxZoom", graphics.MaxZoom);
  Profile::WriteInt(s, "LeftClip", graphics.LeftClip);
  Profile::WriteInt(s, "WindowVSync", graphics.WindowVSync);
  Profile::WriteInt(s, "SyncNoSleep", graphics.SyncNoSleep);
  Profile::WriteInt(s, "DiskAccessLamp", graphics.DiskAccessLamp);
  Profile::WriteInt(s, "DoubleSize", graphics.DoubleSize);
  Profile::WriteInt(s, "SystemMemory", graphics.SystemMemory);
  Profile::WriteInt(s, "UseHEL", graphics.UseHEL);
  Profile::WriteInt(s, "NoSquareList", graphics.NoSquareList);
  Profile::WriteInt(s, "GraphicsFilter", graphics.GraphicsFilter);
  Profile::WriteInt(s, "DisplayWidth", graphics.DisplayWidth);
  Profile::WriteInt(s, "DisplayHeight", graphics.DisplayHeight);
  Profile::WriteInt(s, "DisplayDepth", graphics.DisplayDepth);
  Profile::WriteInt(s, "DisplayRate", graphics.DisplayRate);
  Profile::WriteInt(s, "PaletteUse", graphics.PaletteUse);
  Profile::WriteString(s, "PaletteFile", graphics.PaletteFile);

  s = "Sound";
  Profile::WriteInt(s, "Enable", sound.Enable);
  Profile::WriteInt(s, "DisableVolumeEffect", sound.DisableVolumeEffect);
  Profile::WriteInt(s, "ExtraSoundEnable", sound.ExtraSoundEnable);
  Profile::WriteInt(s, "SamplingRate", sound.SamplingRate);
  Profile::WriteInt(s, "SamplingBits", sound.SamplingBits);
  Profile::WriteInt(s, "BufferSize", sound.BufferSize);
  Profile::WriteInt(s, "FilterType", sound.FilterType);
  WriteStruct(s, "Volume", sound.Volume);

  s = "ShortCut";
  for (int n = 0; n < 32; ++n) {
    std::snprintf(key, sizeof key, "TBL%02d", n);
    // 32 is the size in bytes of one row of 16 codes and has to equal the size of the buffer Load
    // reads the row into.
    Profile::WriteStruct(s, key, &shortcut.Tbl[16 * n], 32);
  }
  // Tells the next Load that the bindings are already up to date, so that entries 5 to 7 are taken
  // exactly as saved.
  Profile::WriteInt(s, "QuenatrixTBindings", 1);

  for (int pad = 0; pad < 4; ++pad) {
    char section[32];
    std::snprintf(section, sizeof section, "Controller %01d", pad + 1);
    // Stores the whole set in one piece. Load recognises it as the current form only at 128 bytes,
    // so the size of a key set cannot change without a matching new form in ReadKeys.
    WriteStruct(section, "Keys", controller.Keys[pad]);
    WriteStruct(section, "Rapid", controller.Rapid[pad]);
  }
  for (int set = 0; set < 4; ++set) {
    WriteStruct(kExpansionSections[set], "Keys", controller.ExpansionKeys[set]);
  }
  WriteStruct("NSF controller", "Keys", controller.NsfControllerKeys);
  WriteStruct("VS-Unisystem", "Keys", controller.VsUnisystemKeys);

  s = "Movie";
  WriteStruct(s, "UsePlayer", movie.UsePlayer);
  Profile::WriteInt(s, "ResetRec", movie.ResetRec);
  Profile::WriteInt(s, "Rerecord", movie.Rerecord);
  Profile::WriteInt(s, "LoopPlay", movie.LoopPlay);
  Profile::WriteInt(s, "PadDisplay", movie.PadDisplay);
  Profile::WriteInt(s, "TimeDisplay", movie.TimeDisplay);
  Profile::WriteInt(s, "AutoOffline", movie.AutoOffline);
  Profile::WriteInt(s, "AutoNetplay", movie.AutoNetplay);
  Profile::WriteInt(s, "AutoKaillera", movie.AutoKaillera);
  Profile::WriteInt(s, "RecordChat", movie.RecordChat);
  Profile::WriteInt(s, "PlayChat", movie.PlayChat);
  Profile::WriteInt(s, "ChatWindow", movie.ChatWindow);
  Profile::WriteInt(s, "LiveChat", movie.LiveChat);

  s = "Launcher";
  WriteStruct(s, "WindowPos", launcher.WindowPos);
  WriteStruct(s, "ColumnView", launcher.ColumnView);
  WriteStruct(s, "ColumnOrder", launcher.ColumnOrder);
  WriteStruct(s, "ColumnWidth", launcher.ColumnWidth);
  Profile::WriteInt(s, "ListSelect", launcher.ListSelect);
  Profile::WriteInt(s, "SortDir", launcher.SortDir);
  Profile::WriteInt(s, "SortType", launcher.SortType);
  WriteStruct(s, "FolderUse", launcher.FolderUse);
  for (int i = 0; i < 16; ++i) {
    std::snprintf(key, sizeof key, "Folder%02d", i);
    Profile::WriteString(s, key, launcher.Folder[i]);
  }
  Profile::WriteString(s, "LastSelect", launcher.LastSelect);
  Profile::WriteInt(s, "ActivePause", launcher.ActivePause);

  // ExtraSound is edited by hand only and never written.

  s = "Netplay";
  WriteStruct(s, "ChatPos", netplay.ChatPos);
  Profile::WriteString(s, "NickName", netplay.NickName);
  Profile::WriteInt(s, "TransferROM", netplay.TransferROM);
  Profile::WriteInt(s, "TransferState", netplay.TransferState);
  Profile::WriteInt(s, "KailleraTransferState", netplay.KailleraTransferState);
  Profile::WriteInt(s, "SameInputDelay", netplay.SameInputDelay);
  Profile::WriteInt(s, "BackBuffer", netplay.BackBuffer);
  Profile::WriteInt(s, "InputDelay1", netplay.InputDelay1);
  Profile::WriteInt(s, "GuestInputDelay", netplay.GuestInputDelay);
  Profile::WriteInt(s, "MaxPlayers", netplay.MaxPlayers);
  Profile::WriteInt(s, "Encryption", netplay.Encryption);
  Profile::WriteInt(s, "RootUpdateInterval", netplay.RootUpdateInterval);
  Profile::WriteInt(s, "UseManagedRoots", netplay.UseManagedRoots);
  Profile::WriteInt(s, "UseFallbackEntropy", netplay.UseFallbackEntropy);
  // Written even when it is 0. From then on the key exists, so Load no longer derives the force
  // flag from the encryption setting, and a user's choice not to force it lasts.
  Profile::WriteInt(s, "ForceEncryption", netplay.ForceEncryption);
  Profile::WriteString(s, "WaitingGameDirectory", netplay.WaitingGameDirectory);
  Profile::WriteInt(s, "UdpNetplay", netplay.UdpNetplay);
  Profile::WriteInt(s, "DirectoryTls", netplay.DirectoryTls);
  // Once this key is in the file, the older single cipher choice has no more influence on Load.
  Profile::WriteInt(s, "PreferredCiphers", netplay.PreferredCiphers);
  Profile::WriteInt(s, "DisallowedCiphers", netplay.DisallowedCiphers);
  Profile::WriteInt(s, "PreferredKeyExchangeGroups", netplay.PreferredKeyExchangeGroups);
  Profile::WriteInt(s, "DisallowedKeyExchangeGroups", netplay.DisallowedKeyExchangeGroups);
  Profile::WriteString(s, "NetplayCertificate", netplay.NetplayCertificate);
  Profile::WriteString(s, "NetplayPrivateKey", netplay.NetplayPrivateKey);
  Profile::WriteInt(s, "RecnetPortNum", netplay.RecnetPortNum);
  // All 16 entries are written whatever the count is, so those beyond it reach the file too,
  // although Load reads only as many as the count says. The host list below works the same way.
  for (int i = 0; i < 16; ++i) {
    std::snprintf(key, sizeof key, "RecentPort%02d", i);
    Profile::WriteString(s, key, netplay.RecentPort[i]);
  }
  Profile::WriteInt(s, "RecnetHostNum", netplay.RecnetHostNum);
  for (int i = 0; i < 16; ++i) {
    std::snprintf(key, sizeof key, "RecentHost%02d", i);
    Profile::WriteString(s, key, netplay.RecentHost[i]);
  }
}
