# Language plug-ins: resource DLLs named <Language>.qlp beside the program.
#
#   qx_add_language_plugin(TARGET t NAME file-base SOURCES ... [DEFINITIONS ...])
#       Builds <file-base>.qlp into the output folder from a resource script
#       and lang/qlp_exports.c (definitions: QLP_VERSION, QLP_LCID,
#       QLP_LANGUAGE). No C run-time: the DLL holds resources and three tiny
#       exports, and imports nothing.
if(NOT QX_WINDOWS)
  return()
endif()

enable_language(RC)

function(qx_add_language_plugin)
  cmake_parse_arguments(P "" "TARGET;NAME" "SOURCES;DEFINITIONS" ${ARGN})
  add_library(${P_TARGET} MODULE ${P_SOURCES})
  set_target_properties(${P_TARGET} PROPERTIES
    PREFIX "" SUFFIX ".qlp" OUTPUT_NAME ${P_NAME} LINKER_LANGUAGE C)
  target_include_directories(${P_TARGET} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${P_TARGET} PRIVATE ${P_DEFINITIONS})
  target_compile_options(${P_TARGET} PRIVATE $<$<COMPILE_LANGUAGE:C>:-ffreestanding>)
  # i686 decorates stdcall names (_QlpEntry@12, _GetQlpVersion@0); --kill-at
  # exports the plain names the program looks up.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(entry _QlpEntry@12)
  else()
    set(entry QlpEntry)
  endif()
  target_link_options(${P_TARGET} PRIVATE -nostdlib -Wl,--kill-at -Wl,-e,${entry})
endfunction()

qx_add_language_plugin(TARGET english_qlp NAME English
  SOURCES lang/English/english.rc lang/qlp_exports.c
  DEFINITIONS QLP_VERSION=149 QLP_LCID=1033 QLP_LANGUAGE="English")
