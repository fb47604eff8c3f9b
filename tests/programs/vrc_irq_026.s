; The board 26 counter at machine level (see vrc_irq.inc).
BOARD = 26
IRQS_LO = 783
IRQS_HI = 784
.include "vrc_irq.inc"
