; The board 21 counter at machine level (see vrc_irq.inc).
BOARD = 21
IRQS_LO = 805
IRQS_HI = 825
.include "vrc_irq.inc"
