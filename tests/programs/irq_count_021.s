; The board 21 counter at machine level (see irq_count.inc).
BOARD = 21
IRQS_LO = 805
IRQS_HI = 825
.include "irq_count.inc"
