# Boards 001, 004 and 105 and the helpers of their families.
qx_add_test(NAME mmc_test
  SOURCES tests/mappers/mmc1_test.cpp tests/mappers/mmc3_test.cpp
  DEPS board_test_kit)
