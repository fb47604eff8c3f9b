; Disk-system sound: a 64-step sine at frequency 1031:
; truncate(1031 x 1789772.5 / 65536) / 64 = 439.9 Hz.
.include "sound.inc"
SOUND_PROGRAM_START
    POKE $4089, $80             ; wave writes open
    ldx #0
wave:
    lda sine, x
    sta $4040, x
    inx
    cpx #64
    bne wave
    POKE $4089, $00             ; closed, master volume full
    POKE $4080, $A0             ; gain 32, no envelope
    POKE $4087, $80             ; modulator off
    POKE $4082, <1031
    POKE $4083, >1031           ; sound on
SOUND_PROGRAM_END

.segment "RODATA"
sine:
    .byte $20, $23, $26, $29, $2C, $2E, $31, $33, $36, $38, $3A, $3B, $3D, $3E, $3E, $3F
    .byte $3F, $3F, $3E, $3E, $3D, $3B, $3A, $38, $36, $33, $31, $2E, $2C, $29, $26, $23
    .byte $20, $1C, $19, $16, $13, $11, $0E, $0C, $09, $07, $05, $04, $02, $01, $01, $00
    .byte $00, $00, $01, $01, $02, $04, $05, $07, $09, $0C, $0E, $11, $13, $16, $19, $1C
