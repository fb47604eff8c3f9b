# The renderer: portable pixel work (colour tables, blitters, font and text,
# built-in bitmaps, rectangle arithmetic) and the DirectDraw object on top.
qx_add_component(NAME render
  SOURCES media/palette.cpp media/blit.cpp media/render_math.cpp media/bitmaps.cpp
          media/font6x6.cpp media/screen_text.cpp
          media/filter_blend.cpp media/filter_scale2x.cpp media/filter_hq2x.cpp media/filter_sai.cpp)
if(TARGET qx_render)
  # The colour tables are specified in single precision without fused
  # operations; the i686 build would otherwise compute them on the x87 stack.
  set_source_files_properties(media/palette.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
  if(QX_WINDOWS AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    set_source_files_properties(media/palette.cpp PROPERTIES
      COMPILE_OPTIONS "-ffp-contract=off;-msse2;-mfpmath=sse")
  endif()
endif()

qx_add_component(NAME ddraw WINDOWS_ONLY
  SOURCES media/ddraw_win.cpp media/ddraw_global_win.cpp
  DEPS render com
  LIBS ddraw dxguid ole32 gdi32 user32 winmm)

# Writes media/bitmaps_data.inc from the drawings (run by hand).
if(NOT QX_WINDOWS AND NOT QX_FUZZ AND TARGET qx_render)
  add_executable(pack_bitmaps EXCLUDE_FROM_ALL media/pack_bitmaps.cpp)
  target_link_libraries(pack_bitmaps PRIVATE qx_render)
endif()

qx_add_test(NAME palette_test SOURCES tests/media/palette_test.cpp DEPS render crc32 WHERE both)
qx_add_test(NAME blit_test SOURCES tests/media/blit_test.cpp DEPS render)
qx_add_test(NAME render_text_test SOURCES tests/media/render_text_test.cpp DEPS render WHERE both)
qx_add_test(NAME render_math_test SOURCES tests/media/render_math_test.cpp DEPS render)
qx_add_test(NAME ddraw_win_test SOURCES tests/media/ddraw_win_test.cpp tests/media/screen_grab_win.cpp
            DEPS ddraw WHERE windows GUI TIMEOUT 600)
qx_add_test(NAME filters_test SOURCES tests/media/filters_test.cpp DEPS render)
qx_add_test(NAME filter_golden_test SOURCES tests/media/filter_golden_test.cpp DEPS render nes config
            LIBS ZLIB::ZLIB)
qx_add_bench(NAME filters_bench SOURCES tests/media/filters_bench.cpp DEPS render)
