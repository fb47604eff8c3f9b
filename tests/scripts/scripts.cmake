# The scripts themselves: scripts/setup.sh installs every command that a test
# script names (needs dpkg and apt, as on the Debian machines it serves).
qx_add_command_test(NAME setup_commands_test
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/setup_commands_test.sh ${CMAKE_SOURCE_DIR})
