# Board tests: the factory, the base behaviour and every board, on bare
# machines with generated images. nes_stub.cpp stands in for the machine's
# own source, so the fixture owns the parts each board sees.
if(QX_TESTS OR QX_FUZZ)
  qx_add_component(NAME board_test_kit
    SOURCES tests/mappers/board_fixture.cpp tests/mappers/nes_stub.cpp
    DEPS mappers rom ppu apu)
endif()

qx_add_test(NAME mappers_test
  SOURCES tests/mappers/mapper_base_test.cpp tests/mappers/mapper_factory_test.cpp
          tests/mappers/latch_boards_test.cpp
  DEPS board_test_kit)

qx_add_fuzz(NAME board_fuzz SOURCES tests/mappers/board_fuzz.cpp DEPS board_test_kit SECONDS 20)
