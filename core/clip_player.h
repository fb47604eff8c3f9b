#pragma once
// Sampled sound clips that some cartridges play beside the console's sound:
// boards with a speech chip and the disk drive's motor and seek noises. The
// clips live in the host sound object; the core only names a slot.
//
// The sound object implements ClipPlayer and installs itself with
// SetClipPlayer while it exists. Until then (and in tests and headless
// tools) the null player answers every call as a sound object without a
// device would: nothing plays and every result is 0.

// ClipSlot: 0-15 the "Moepro" clips, 16-34 the "Moetennis" clips, 35-37 the
// disk-drive clips. Callers pass slots below kClipSlotCount.
constexpr int kClipSlotCount = 38;

class ClipPlayer {
public:
    virtual ~ClipPlayer() = default;

    // Rewinds the clip and plays it once; 1 when it plays, 0 when there is
    // no device or the slot holds no clip.
    virtual int PlayClip(int slot) = 0;
    // Plays the clip looped unless it already plays; 1 or 0 as PlayClip.
    virtual int LoopClip(int slot) = 0;
    // Stops and rewinds the clip; 1, or 0 when there is nothing to stop.
    virtual int StopClip(int slot) = 0;
    // Stops and rewinds every loaded clip.
    virtual void StopAllClips() = 0;
};

class NullClipPlayer final : public ClipPlayer {
public:
    int PlayClip(int) override { return 0; }
    int LoopClip(int) override { return 0; }
    int StopClip(int) override { return 0; }
    void StopAllClips() override {}
};

namespace clip_player_detail {
// Function-local statics, so the player can be installed during static
// initialisation of the sound object, whatever the order of translation units.
inline ClipPlayer* Null() {
    static NullClipPlayer null;
    return &null;
}
inline ClipPlayer*& Slot() {
    static ClipPlayer* current = Null();
    return current;
}
}  // namespace clip_player_detail

// The installed player; the null player when none is.
inline ClipPlayer& GetClipPlayer() { return *clip_player_detail::Slot(); }

// Installs `player` (null restores the null player). Not synchronised: the
// sound object installs itself before any machine runs and removes itself
// after the last one has stopped.
inline void SetClipPlayer(ClipPlayer* player) {
    clip_player_detail::Slot() = player ? player : clip_player_detail::Null();
}
