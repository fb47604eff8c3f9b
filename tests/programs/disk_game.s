; A one-sided disk for the stand-in BIOS (disk_bios.s): a program file
; loaded at $8000 and a vector file at $DFFA. The program counts the
; adapter's timer interrupts over ten frames, then looks for its save file:
; without one it writes one to the disk through the BIOS and reads the side
; again to see it there; with one (the ".dsv" of an earlier run applied) it
; checks what the file holds. Results go out through the $6000 protocol.
.include "ines.inc"

LOADED      = $F8       ; the BIOS's count of files loaded
NEW_HEADER  = $D0       ; the header block of a file to append
WriteFile   = $E000
LoadFiles   = $E003

IRQ_COUNT   = $10       ; 2 bytes
SAVE        = $7000     ; the save file's load address
SAVE_SIZE   = 5
TIMER_RELOAD = 1000     ; CPU cycles: 29.78 interrupts a frame

.segment "HEADER"
    .byte "FDS", $1A, 1
    .res 11, 0

.segment "SIDE"
; Disk-info block: maker $51, game "QXT ".
    .byte $01, "*NINTENDO-HVC*", $51, "QXT "
    .res 56 - 20, 0
; File-amount block.
    .byte $02, 2
; File 0: the program.
    .byte $03, 0, 0, "PROGRAM "
    .word program_start, program_end - program_start
    .byte 0
    .byte $04
.org $8000
program_start:

reset:
    sei
    cld
    ldx #$FF
    txs
    lda LOADED
    cmp #2
    beq first_run
    cmp #3
    bne :+
    jmp second_run
:   REPORT_RESULT 1, msg_files
    jmp forever

first_run:
    jsr TimerTest
    bcc :+
    jmp timer_failed
:   ldx #SAVE_SIZE - 1
:   lda saved_text, x
    sta SAVE, x
    dex
    bpl :-
    ldx #15
:   lda save_header, x
    sta NEW_HEADER, x
    dex
    bpl :-
    jsr WriteFile
    ; Read the side again: three files now, the save among them.
    ldx #SAVE_SIZE - 1
    lda #0
:   sta SAVE, x
    dex
    bpl :-
    jsr LoadFiles
    lda LOADED
    cmp #3
    bne not_written
    jsr CheckSave
    bcc :+
    jmp not_written
:   REPORT_RESULT 0, msg_written
    jmp forever
not_written:
    REPORT_RESULT 3, msg_not_written
    jmp forever

second_run:
    jsr TimerTest
    bcc :+
    jmp timer_failed
:   jsr CheckSave
    bcs bad_save
    REPORT_RESULT 0, msg_read_back
    jmp forever
bad_save:
    REPORT_RESULT 4, msg_bad_save
    jmp forever

timer_failed:
    REPORT_RESULT 2, msg_timer
forever:
    jmp forever

; Carry clear when the save file's bytes are there.
CheckSave:
    ldx #SAVE_SIZE - 1
:   lda SAVE, x
    cmp saved_text, x
    bne @bad
    dex
    bpl :-
    clc
    rts
@bad:
    sec
    rts

; Ten frames of the repeating timer: carry clear when 290-305 interrupts came.
TimerTest:
    lda #<TIMER_RELOAD
    sta $4020
    lda #>TIMER_RELOAD
    sta $4021
    lda #$03            ; repeat, on
    sta $4022
    jsr WaitVblank
    lda #0
    sta IRQ_COUNT
    sta IRQ_COUNT+1
    cli
    ldx #10
:   jsr WaitVblank
    dex
    bne :-
    sei
    lda #0
    sta $4022
    lda IRQ_COUNT+1
    cmp #1
    bne @bad
    lda IRQ_COUNT
    cmp #290 - 256
    bcc @bad
    cmp #306 - 256
    bcs @bad
    clc
    rts
@bad:
    sec
    rts

WaitVblank:
    bit $2002
:   bit $2002
    bpl :-
    rts

irq:
    pha
    lda $4030           ; acknowledges the timer
    inc IRQ_COUNT
    bne :+
    inc IRQ_COUNT+1
:   pla
nmi:
    rti

save_header:
    .byte $03, 2, 2, "SAVEDATA"
    .word SAVE, SAVE_SIZE
    .byte 0
saved_text:
    .byte "SAVED"
msg_files:
    .byte "disk: the BIOS did not load the files", 0
msg_timer:
    .byte "disk: the timer did not interrupt 290-305 times in 10 frames", 0
msg_written:
    .byte "disk: files loaded, timer counted, save file written", 0
msg_not_written:
    .byte "disk: the save file was not found after writing it", 0
msg_read_back:
    .byte "disk: files loaded, timer counted, save file read back", 0
msg_bad_save:
    .byte "disk: the save file holds other bytes", 0

program_end:
.reloc
; File 1: the vectors.
    .byte $03, 1, 1, "VECTORS "
    .word $DFFA, 6
    .byte 0
    .byte $04
    .word nmi, reset, irq
