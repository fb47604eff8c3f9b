# The netplay log comparison itself: whole logs agree, broken copies fail.
qx_add_command_test(NAME compare_netplay_logs_test
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/tools/compare_netplay_logs_test.py
          ${CMAKE_SOURCE_DIR}/tools/compare_netplay_logs.py
  TIMEOUT 60 LABELS netplay)
