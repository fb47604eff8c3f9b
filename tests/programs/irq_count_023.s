; The board 23 counter at machine level (see irq_count.inc).
BOARD = 23
IRQS_LO = 785
IRQS_HI = 787
.include "irq_count.inc"
