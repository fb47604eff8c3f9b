; The board 85 counter at machine level (see vrc_irq.inc).
BOARD = 85
IRQS_LO = 785
IRQS_HI = 786
.include "vrc_irq.inc"
