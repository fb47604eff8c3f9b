; The board 19 counter at machine level (see irq_count.inc).
BOARD = 19
IRQS_LO = 850
IRQS_HI = 895
.include "irq_count.inc"
