; N106 channel 7 alone (one active channel) playing a 16-sample sine at
; frequency 3867: 1789772.5 x 3867 / (15 x 262144 x 1 x 4) = 440.0 Hz.
.include "sound.inc"
SOUND_PROGRAM_START
    POKE $F800, $80             ; auto-increment from RAM byte 0
    ldx #0
wave:
    lda sine, x
    sta $4800
    inx
    cpx #8
    bne wave
    POKE $F800, $F8             ; channel 7's registers at $78
    POKE $4800, <3867           ; frequency bits 0-7
    POKE $4800, 0
    POKE $4800, >3867           ; bits 8-15
    POKE $4800, 0
    POKE $4800, $10             ; bits 16-17 0, 16 samples
    POKE $4800, 0
    POKE $4800, $00             ; wave at sample 0
    POKE $4800, $0F             ; one channel, volume 15
SOUND_PROGRAM_END

.segment "RODATA"
sine:                           ; two samples a byte, low nibble first
    .byte $A8, $ED, $EF, $AD, $58, $12, $10, $52
