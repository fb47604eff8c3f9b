; The board 85 counter at machine level (see irq_count.inc).
BOARD = 85
IRQS_LO = 785
IRQS_HI = 786
.include "irq_count.inc"
