; The board 25 counter at machine level (see vrc_irq.inc).
BOARD = 25
IRQS_LO = 785
IRQS_HI = 787
.include "vrc_irq.inc"
