; A small stand-in for the disk-system BIOS, for the tests: 8 KB at $E000.
;
; At reset it waits for the inserted side to settle, loads every file of the
; side to the address its header names (one byte per transfer interrupt,
; moving from block to block with $4025 bit 6), and jumps through the game's
; reset vector at $DFFC. The game's NMI and IRQ vectors are at $DFFA and
; $DFFE; an IRQ taken while a byte transfer waits is the BIOS's own.
;
; Services for the game:
;   $E000  WriteFile: appends the file whose 16-byte header block the game
;          put at NEW_HEADER (address in bytes 11-12, size in 13-14) after
;          the last file of the side, and counts it in the file-amount block.
;   $E003  LoadFiles: loads every file again.
; After a load, LOADED holds the number of files and XFER_IRQS (16 bits) the
; transfer interrupts taken so far.

NEW_HEADER = $D0        ; 16 bytes, the game's
HEADER     = $E0        ; 16 bytes: the last header read
XFER_MODE  = $F0        ; bit 7: an IRQ now is a byte transfer's
XFER_READY = $F1
PTR        = $F2        ; 2 bytes
COUNT      = $F4        ; 2 bytes
FILES      = $F6
LOADED     = $F8
XFER_IRQS  = $F9        ; 2 bytes

; $4025 bits.
MOTOR       = $01
HEAD_RESET  = $02
READ_MODE   = $04
BLOCK_START = $40
TRANSFER    = $80

.segment "CODE"
    jmp WriteFile
    jmp LoadFiles

Reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta $2000
    sta $2001
    sta XFER_MODE
    sta XFER_IRQS
    sta XFER_IRQS+1
    lda #1
    sta $4023           ; disk I/O on
@settle:
    lda $4032           ; bit 0: no disk (yet)
    and #$01
    bne @settle
    jsr LoadFiles
    jmp ($DFFC)

; Every file of the side to its load address.
LoadFiles:
    jsr StartWalk
    jsr NextReadBlock   ; disk info
    jsr NextReadBlock   ; file amount
    jsr ReadByte
    jsr ReadByte
    sta FILES
    lda #0
    sta LOADED
@file:
    lda LOADED
    cmp FILES
    beq @done
    jsr ReadHeader
    jsr NextReadBlock   ; file data
    jsr ReadByte        ; the block code
    ldx #HEADER
    jsr TakeSpan
@byte:
    lda COUNT
    ora COUNT+1
    beq @loaded
    jsr ReadByte
    ldy #0
    sta (PTR),y
    jsr Step
    jmp @byte
@loaded:
    inc LOADED
    jmp @file
@done:
    jmp StopWalk

WriteFile:
    jsr StartWalk
    jsr NextReadBlock   ; disk info
    jsr NextReadBlock   ; file amount
    jsr ReadByte
    jsr ReadByte
    sta FILES
    ldx #0
@skip:
    cpx FILES
    beq @append
    txa
    pha
    jsr ReadHeader      ; the header's size tells where its data ends
    jsr NextReadBlock   ; its data, passed over
    pla
    tax
    inx
    jmp @skip
@append:
    jsr NextWriteBlock
    lda #0
    jsr WriteByte       ; the gap's byte, which the drive drops
    ldx #0
@header:
    lda NEW_HEADER,x
    jsr WriteByte
    inx
    cpx #16
    bne @header
    jsr NextWriteBlock
    lda #0
    jsr WriteByte
    lda #$04
    jsr WriteByte
    ldx #NEW_HEADER
    jsr TakeSpan
@byte:
    lda COUNT
    ora COUNT+1
    beq @count
    ldy #0
    lda (PTR),y
    jsr WriteByte
    jsr Step
    jmp @byte
@count:
    ; One more file in the file-amount block.
    jsr StartWalk
    jsr NextReadBlock   ; disk info
    jsr NextWriteBlock
    lda #0
    jsr WriteByte
    lda #$02
    jsr WriteByte
    ldx FILES
    inx
    txa
    jsr WriteByte
    jmp StopWalk

; PTR and COUNT from bytes 11-14 (address, size) of the header block at
; zero page X.
TakeSpan:
    lda 11,x
    sta PTR
    lda 12,x
    sta PTR+1
    lda 13,x
    sta COUNT
    lda 14,x
    sta COUNT+1
    rts

; One byte on: PTR + 1, COUNT - 1.
Step:
    inc PTR
    bne :+
    inc PTR+1
:   lda COUNT
    bne :+
    dec COUNT+1
:   dec COUNT
    rts

; The next file header into HEADER.
ReadHeader:
    jsr NextReadBlock
    ldx #0
:   jsr ReadByte
    sta HEADER,x
    inx
    cpx #16
    bne :-
    rts

; Back to the first block, motor on.
StartWalk:
    lda #$80
    sta XFER_MODE
    lda #READ_MODE | MOTOR | HEAD_RESET
    sta $4025
    lda #READ_MODE | MOTOR
    sta $4025
    rts

StopWalk:
    lda #READ_MODE | MOTOR
    sta $4025
    lda #0
    sta XFER_MODE
    rts

NextReadBlock:
    lda #READ_MODE | MOTOR
    sta $4025
    lda #TRANSFER | BLOCK_START | READ_MODE | MOTOR
    sta $4025
    rts

NextWriteBlock:
    lda #MOTOR
    sta $4025
    lda #TRANSFER | BLOCK_START | MOTOR
    sta $4025
    rts

; Waits for the drive's transfer interrupt.
WaitTransfer:
    lda #0
    sta XFER_READY
    cli
:   lda XFER_READY
    beq :-
    sei
    rts

ReadByte:
    jsr WaitTransfer
    lda $4031
    rts

WriteByte:
    pha
    jsr WaitTransfer
    pla
    sta $4024
    rts

Nmi:
    jmp ($DFFA)

Irq:
    bit XFER_MODE
    bmi @transfer
    jmp ($DFFE)
@transfer:
    pha
    lda $4030           ; acknowledges the interrupt
    lda #1
    sta XFER_READY
    inc XFER_IRQS
    bne :+
    inc XFER_IRQS+1
:   pla
    rti

.segment "VECTORS"
    .word Nmi, Reset, Irq
