# Opening games, files and netplay links, and the recent lists.
qx_add_component(NAME link_parser SOURCES shell/link_parser.cpp)
qx_add_component(NAME open_game SOURCES shell/open_game.cpp DEPS archive messages startup)
qx_add_component(NAME recent_list SOURCES shell/recent_list.cpp
  WIN_SOURCES shell/recent_list_win.cpp DEPS paths)
if(QX_WINDOWS AND TARGET qx_recent_list)
  target_link_libraries(qx_recent_list PUBLIC qx_profile)
endif()

qx_add_test(NAME link_parser_test SOURCES tests/shell/link_parser_test.cpp DEPS link_parser
            WHERE both)
qx_add_test(NAME open_game_test SOURCES tests/shell/open_game_test.cpp DEPS open_game
            WHERE both)
qx_add_test(NAME recent_list_test SOURCES tests/shell/recent_list_test.cpp DEPS recent_list
            WHERE both)

# The generated cartridges of the game-opening tests, checked headless.
qx_add_test(NAME open_test_roms_test
            SOURCES tests/shell/open_test_roms_test.cpp tests/shell/open_test_roms.cpp
            DEPS nes WHERE both)
