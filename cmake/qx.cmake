# Helpers every component file uses.
#
#   qx_add_component(NAME n SOURCES ... [WIN_SOURCES ...] [NATIVE_SOURCES ...]
#                    [DEPS ...] [LIBS ...] [WINDOWS_ONLY])
#       A static library qx_<n>. WIN_SOURCES are compiled only in the Windows
#       builds, NATIVE_SOURCES only in the native ones; WINDOWS_ONLY components
#       do not exist in the native build.
#   qx_add_test(NAME n SOURCES ... [DEPS ...] [LIBS ...] [WHERE native|windows|both]
#               [GUI] [TSAN] [TIMEOUT s] [ARGS ...])
#       A GoogleTest executable. native tests run in the native builds,
#       windows tests under wine64 in the win64 build (win32 only compiles
#       them). GUI tests need the display and never run in parallel. TSAN
#       tests (threads and netplay) also make up the ThreadSanitizer build
#       (QX_TSAN, build/tsan), which builds and registers nothing else: its
#       target tsan_tests builds them, label "tsan".
#   qx_add_bench(NAME n SOURCES ... [DEPS ...])   Google Benchmark, native release only.
#   qx_add_fuzz(NAME n SOURCES ... [DEPS ...] [SECONDS s] [INPUT_TIMEOUT s])
#       libFuzzer target, clang fuzz build only; INPUT_TIMEOUT fails any
#       single input that runs longer (a hang).
#   qx_add_command_test(NAME n COMMAND ... [TIMEOUT s] [LABELS ...] [WORKING_DIRECTORY d])
#       A plain command (a tool run, a script) registered only in the native
#       Release build (build/native, label "release"), so it runs once and at
#       full speed. COMMAND may name executable targets.
#   qx_add_nes_program(NAME n SOURCES x.s ... CONFIG y.cfg [INCLUDES dir ...])
#       A 6502 test program: the ca65 sources assembled and linked by ld65
#       with the given linker configuration into the image
#       <build>/nes/<n>.nes, at build time (target nes_<n>; QX_NES_<n> in the
#       caller's scope holds the path). The source's own folder is on the
#       include path. Left out with a warning when cc65 is not installed;
#       a test that uses the image checks `if(TARGET nes_<n>)` first.
#
# Libraries: qx_minizip (minizip + zlib, static in the Windows builds) and
# ZLIB::ZLIB are available to every component (LIBS qx_minizip).
# Labels: native (gtest cases), release, fuzz, tsan, windows, gui, imports.

if(WIN32)
  set(QX_WINDOWS ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QX_CAN_RUN_WINDOWS ON)   # wine64 runs it here
  else()
    set(QX_CAN_RUN_WINDOWS OFF)  # i686: built, never run on these machines
  endif()
else()
  set(QX_WINDOWS OFF)
  set(QX_CAN_RUN_WINDOWS OFF)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(QX_WINDOWS)
  set(ZLIB_USE_STATIC_LIBS ON)
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
if(QX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QX_FUZZ)
  # Coverage feedback for libFuzzer in every library a fuzz target links.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(QX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_custom_target(tsan_tests)
endif()
# build.sh turns unit tests off in the plain native Release build and in the
# compile-only win32 build: they run in build/asan and build/win64.
option(QX_UNIT_TESTS "Build the GoogleTest unit tests of qx_add_test" ON)

# zlib and minizip. The Windows builds link both statically: the minizip for
# mingw is built by scripts/setup.sh into build/deps/<triplet>, which the
# toolchain files put on the find root path.
find_package(ZLIB REQUIRED)
find_path(QX_MINIZIP_INCLUDE_DIR unzip.h PATH_SUFFIXES minizip include/minizip)
if(QX_WINDOWS)
  find_library(QX_MINIZIP_LIBRARY NAMES libminizip.a minizip)
else()
  find_library(QX_MINIZIP_LIBRARY NAMES minizip)
endif()
if(QX_MINIZIP_INCLUDE_DIR AND QX_MINIZIP_LIBRARY)
  add_library(qx_minizip INTERFACE)
  get_filename_component(_qx_mz_parent ${QX_MINIZIP_INCLUDE_DIR} DIRECTORY)
  # Both #include <unzip.h> and #include <minizip/unzip.h> work.
  target_include_directories(qx_minizip INTERFACE ${QX_MINIZIP_INCLUDE_DIR} ${_qx_mz_parent})
  # An imported library that names zlib as its own dependency, so the static
  # link puts zlib after minizip whatever else links zlib first.
  add_library(qx_minizip_library UNKNOWN IMPORTED)
  set_target_properties(qx_minizip_library PROPERTIES
    IMPORTED_LOCATION ${QX_MINIZIP_LIBRARY} INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
  target_link_libraries(qx_minizip INTERFACE qx_minizip_library)
else()
  message(WARNING "minizip not found (run scripts/setup.sh); qx_minizip is unavailable")
endif()

if(QX_TESTS)
  enable_testing()
  include(GoogleTest)
  if(QX_WINDOWS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(QX_GTEST_LIBS GTest::gtest GTest::gmock)
    set(QX_GTEST_MAIN GTest::gtest_main)
  else()
    find_package(GTest REQUIRED)
    set(QX_GTEST_LIBS GTest::gtest GTest::gmock)
    set(QX_GTEST_MAIN GTest::gtest_main)
  endif()
endif()

# A target whose sources are not all there yet (work in progress in a shared
# tree) is left out with a warning instead of breaking the whole configure.
function(qx_sources_present out)
  set(ok TRUE)
  foreach(src ${ARGN})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      set(ok FALSE)
    endif()
  endforeach()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

function(qx_add_component)
  cmake_parse_arguments(C "WINDOWS_ONLY" "NAME" "SOURCES;WIN_SOURCES;NATIVE_SOURCES;DEPS;LIBS" ${ARGN})
  if(C_WINDOWS_ONLY AND NOT QX_WINDOWS)
    return()
  endif()
  set(srcs ${C_SOURCES})
  if(QX_WINDOWS)
    list(APPEND srcs ${C_WIN_SOURCES})
  else()
    list(APPEND srcs ${C_NATIVE_SOURCES})
  endif()
  qx_sources_present(present ${srcs})
  if(NOT present)
    message(WARNING "component ${C_NAME}: sources missing, left out")
    return()
  endif()
  if(QX_FUZZ OR QX_TSAN)
    # Only what the fuzz targets (the TSAN tests) need is built there.
    add_library(qx_${C_NAME} STATIC EXCLUDE_FROM_ALL ${srcs})
  else()
    add_library(qx_${C_NAME} STATIC ${srcs})
  endif()
  target_include_directories(qx_${C_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(d ${C_DEPS})
    target_link_libraries(qx_${C_NAME} PUBLIC qx_${d})
  endforeach()
  if(C_LIBS)
    target_link_libraries(qx_${C_NAME} PUBLIC ${C_LIBS})
  endif()
endfunction()

function(qx_add_test)
  cmake_parse_arguments(T "GUI;NO_MAIN;TSAN" "NAME;WHERE;TIMEOUT" "SOURCES;DEPS;LIBS;ARGS" ${ARGN})
  if(NOT QX_TESTS)
    return()
  endif()
  if(QX_TSAN AND NOT T_TSAN)
    return()
  endif()
  if(NOT T_WHERE)
    set(T_WHERE native)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(QX_WINDOWS AND T_WHERE STREQUAL "native")
    return()
  endif()
  if(NOT QX_WINDOWS AND T_WHERE STREQUAL "windows")
    return()
  endif()
  if(QX_FUZZ)
    return()
  endif()
  qx_sources_present(present ${T_SOURCES})
  if(NOT present)
    message(WARNING "test ${T_NAME}: sources missing, left out")
    return()
  endif()
  if(NOT QX_UNIT_TESTS)
    # The target exists (component files may refer to it) but is neither
    # built by default nor registered.
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
  endif()
  foreach(d ${T_DEPS})
    target_link_libraries(${T_NAME} PRIVATE qx_${d})
  endforeach()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${QX_GTEST_LIBS})
  if(NOT T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${QX_GTEST_MAIN})
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    QX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QX_SHARED_DIR="${QX_SHARED_DIR}"
    QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(NOT QX_UNIT_TESTS)
    return()
  endif()
  if(QX_WINDOWS)
    if(QX_CAN_RUN_WINDOWS)
      # One CTest entry per executable: every wine process costs start-up time.
      # Each runs in a folder of its own: the tests write their scratch files
      # into the current folder, and CTest runs several at once.
      set(work ${CMAKE_BINARY_DIR}/test-work/${T_NAME})
      file(MAKE_DIRECTORY ${work})
      add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS} WORKING_DIRECTORY ${work})
      set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS windows)
      if(T_GUI)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK display LABELS "windows;gui")
      endif()
    endif()
  elseif(QX_TSAN)
    add_dependencies(tsan_tests ${T_NAME})
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS tsan)
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS native)
  endif()
endfunction()

function(qx_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS;LIBS" ${ARGN})
  if(QX_WINDOWS OR QX_SANITIZE OR QX_FUZZ OR NOT QX_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  qx_sources_present(present ${B_SOURCES})
  if(NOT present)
    message(WARNING "benchmark ${B_NAME}: sources missing, left out")
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  foreach(d ${B_DEPS})
    target_link_libraries(${B_NAME} PRIVATE qx_${d})
  endforeach()
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark_main)
endfunction()

function(qx_add_fuzz)
  cmake_parse_arguments(F "" "NAME;SECONDS;INPUT_TIMEOUT" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT QX_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  qx_sources_present(present ${F_SOURCES})
  if(NOT present)
    message(WARNING "fuzz target ${F_NAME}: sources missing, left out")
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  set_property(GLOBAL APPEND PROPERTY QX_FUZZ_TARGETS ${F_NAME})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  foreach(d ${F_DEPS})
    target_link_libraries(${F_NAME} PRIVATE qx_${d})
  endforeach()
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${F_NAME})
  file(MAKE_DIRECTORY ${corpus})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-artifacts)
  set(per_input)
  if(F_INPUT_TIMEOUT)
    set(per_input -timeout=${F_INPUT_TIMEOUT})
  endif()
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -rss_limit_mb=2048 ${per_input}
           -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-artifacts/${F_NAME}- ${corpus})
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT ${F_SECONDS}0 LABELS fuzz)
endfunction()

function(qx_add_command_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;WORKING_DIRECTORY" "COMMAND;LABELS" ${ARGN})
  if(NOT QX_TESTS OR QX_WINDOWS OR QX_SANITIZE OR QX_FUZZ)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "release;${T_LABELS}")
endfunction()

# 6502 test programs, assembled from source at build time (Debian's cc65).
find_program(QX_CA65 ca65)
find_program(QX_LD65 ld65)

function(qx_add_nes_program)
  cmake_parse_arguments(P "" "NAME;CONFIG" "SOURCES;INCLUDES" ${ARGN})
  if(QX_FUZZ)
    return()
  endif()
  if(NOT QX_CA65 OR NOT QX_LD65)
    message(WARNING "NES program ${P_NAME}: ca65/ld65 not found (package cc65), left out")
    return()
  endif()
  qx_sources_present(present ${P_SOURCES} ${P_CONFIG})
  if(NOT present)
    message(WARNING "NES program ${P_NAME}: sources missing, left out")
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/nes)
  set(objdir ${dir}/${P_NAME}.obj)
  set(incs)
  foreach(inc ${P_INCLUDES})
    list(APPEND incs -I ${CMAKE_SOURCE_DIR}/${inc})
  endforeach()
  set(objs)
  foreach(src ${P_SOURCES})
    set(abs ${CMAKE_SOURCE_DIR}/${src})
    get_filename_component(srcdir ${abs} DIRECTORY)
    get_filename_component(base ${abs} NAME_WE)
    set(obj ${objdir}/${base}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objdir}
      COMMAND ${QX_CA65} -I ${srcdir} ${incs} --create-dep ${obj}.d -o ${obj} ${abs}
      DEPENDS ${abs}
      DEPFILE ${obj}.d
      COMMENT "Assembling ${src}" VERBATIM)
    list(APPEND objs ${obj})
  endforeach()
  set(cfg ${CMAKE_SOURCE_DIR}/${P_CONFIG})
  set(out ${dir}/${P_NAME}.nes)
  add_custom_command(OUTPUT ${out}
    COMMAND ${QX_LD65} -C ${cfg} -o ${out} ${objs}
    DEPENDS ${objs} ${cfg}
    COMMENT "Linking ${P_NAME}.nes" VERBATIM)
  add_custom_target(nes_${P_NAME} ALL DEPENDS ${out})
  set(QX_NES_${P_NAME} ${out} PARENT_SCOPE)
endfunction()
