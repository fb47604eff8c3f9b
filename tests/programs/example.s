; The smallest test program: reports "passed" through the result protocol.
.include "ines.inc"

INES_HEADER 2, 1, 0, 0

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    REPORT_RESULT 0, message
forever:
    jmp forever

nmi:
irq:
    rti

.segment "RODATA"
message:
    .byte "assembled at build time", 0

.segment "VECTORS"
    .word nmi, reset, irq
