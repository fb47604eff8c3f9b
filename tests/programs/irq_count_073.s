; The board 73 counter at machine level (see irq_count.inc).
BOARD = 73
IRQS_LO = 850
IRQS_HI = 893
.include "irq_count.inc"
