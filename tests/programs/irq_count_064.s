; The board 64 counter at machine level (see irq_count.inc).
BOARD = 64
IRQS_LO = 1650
IRQS_HI = 1730
.include "irq_count.inc"
