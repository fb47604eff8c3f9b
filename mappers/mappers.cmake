# The cartridge boards: the Mapper interface, the factory and one file per
# board class. A new board file mappers/mapperNNN.cpp is picked up here by
# itself; its creator goes into the factory's table (mapper_factory.cpp).
file(GLOB QX_MAPPER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/mappers/mapper*.cpp)
# Logic shared by a board family.
list(APPEND QX_MAPPER_SOURCES ${CMAKE_SOURCE_DIR}/mappers/mmc3_core.cpp
  ${CMAKE_SOURCE_DIR}/mappers/eeprom.cpp ${CMAKE_SOURCE_DIR}/mappers/nsf_screen.cpp)
list(APPEND QX_MAPPER_SOURCES ${CMAKE_SOURCE_DIR}/mappers/vrc.cpp)
qx_add_component(NAME mappers SOURCES ${QX_MAPPER_SOURCES} DEPS memory_map config apu render pad)
