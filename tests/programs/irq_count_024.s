; The board 24 counter at machine level (see irq_count.inc).
BOARD = 24
IRQS_LO = 783
IRQS_HI = 784
.include "irq_count.inc"
