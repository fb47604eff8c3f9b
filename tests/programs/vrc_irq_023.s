; The board 23 counter at machine level (see vrc_irq.inc).
BOARD = 23
IRQS_LO = 785
IRQS_HI = 787
.include "vrc_irq.inc"
