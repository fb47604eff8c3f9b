; The board 67 counter at machine level (see irq_count.inc).
BOARD = 67
IRQS_LO = 850
IRQS_HI = 893
.include "irq_count.inc"
