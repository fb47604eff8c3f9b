; The board 25 counter at machine level (see irq_count.inc).
BOARD = 25
IRQS_LO = 785
IRQS_HI = 787
.include "irq_count.inc"
