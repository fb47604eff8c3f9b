; The board 73 counter at machine level (see vrc_irq.inc).
BOARD = 73
IRQS_LO = 850
IRQS_HI = 893
.include "vrc_irq.inc"
