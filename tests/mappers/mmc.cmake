# Boards 001, 004 and 105, the boards built on 004's registers or bank
# scheme, the CHR-latch boards, and the helpers of their families.
qx_add_test(NAME mmc_test
  SOURCES tests/mappers/mmc1_test.cpp tests/mappers/mmc3_test.cpp
          tests/mappers/mmc3_relatives_test.cpp tests/mappers/mmc3_layouts_test.cpp
          tests/mappers/chr_latch_test.cpp
  DEPS board_test_kit)
