# The Kaillera bridge: the value records, start data and block transfer that
# travel through the client library (portable, zlib), and the loader of the
# library itself.
qx_add_component(NAME kaillera_records SOURCES netplay/kaillera_records.cpp
  DEPS netplay_wire LIBS ZLIB::ZLIB)

qx_add_test(NAME kaillera_records_test SOURCES tests/netplay/kaillera_records_test.cpp
  DEPS kaillera_records WHERE both)

qx_add_fuzz(NAME kaillera_fuzz SOURCES tests/netplay/kaillera_fuzz.cpp
  DEPS kaillera_records SECONDS 10 INPUT_TIMEOUT 10)
