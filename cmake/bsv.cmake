# Helpers shared by every folder's CMakeLists.

include(GoogleTest)

# bsv_add_test(<name> LABEL <folder> [QT] [SPLIT] SOURCES <files...> LIBS <targets...>)
# One executable, one ctest entry. QT tests get the offscreen platform and a
# QApplication from the shared test main; the others use plain gtest_main.
# SPLIT gives each gtest of the executable its own ctest entry, named
# <name>.<suite>.<test>, so that ctest -j runs a long executable's tests side
# by side.
function(bsv_add_test name)
  cmake_parse_arguments(T "QT;SPLIT" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} bsv_test_qtmain Qt6::Test GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    BSV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BSV_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  set(env "QT_QPA_PLATFORM=offscreen"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(T_SPLIT)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 NO_PRETTY_TYPES NO_PRETTY_VALUES
      PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}" TIMEOUT 600)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}" TIMEOUT 600)
  endif()
endfunction()

# bsv_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(bsv_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE BSV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# bsv_add_fuzz(<name> SOURCES <files...> LIBS <targets...> [CORPUS <dir>])
# The target defines LLVMFuzzerTestOneInput. With BSV_FUZZ (clang) it becomes a
# libFuzzer binary; otherwise it is linked with a replay driver that feeds the
# corpus files and a fixed-seed stream of mutated inputs, and runs as a ctest
# test, so the sanitizer build exercises it on every CI run.
function(bsv_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/support)
  if(BSV_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/support/ReplayMain.cpp)
    set(corpus "${F_CORPUS}")
    if(NOT corpus)
      set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
    endif()
    add_test(NAME ${name} COMMAND ${name} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
  endif()
endfunction()

# bsv_library(<folder> LIBS <targets...>): the library bsv_<folder> from every
# .cpp/.h of the folder (subfolders included). Includes are written from the
# source root: #include "base/NumText.h".
function(bsv_library folder)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                           ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|qrc)$")
  if(srcs)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                            ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    add_library(bsv_${folder} STATIC ${all})
    target_include_directories(bsv_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(bsv_${folder} PUBLIC ${L_LIBS})
  else()
    # Nothing built here yet: an interface target keeps the dependants linking.
    add_library(bsv_${folder} INTERFACE)
    target_include_directories(bsv_${folder} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(bsv_${folder} INTERFACE ${L_LIBS})
  endif()
endfunction()

# bsv_folder_tests(<folder> [QT] LIBS <targets...> [SPLIT <files...>]): one
# test executable per test_*.cpp of the current folder, named
# <folder>_<file>; the files named in SPLIT (without extension) are
# registered test by test (bsv_add_test's SPLIT).
function(bsv_folder_tests folder)
  cmake_parse_arguments(FT "QT" "" "LIBS;SPLIT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
  set(qt "")
  if(FT_QT)
    set(qt QT)
  endif()
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    set(split "")
    if(n IN_LIST FT_SPLIT)
      set(split SPLIT)
    endif()
    bsv_add_test(${folder}_${n} LABEL ${folder} ${qt} ${split} SOURCES ${t} ${helpers} LIBS ${FT_LIBS})
  endforeach()
endfunction()

# bsv_folder_benches(LIBS ...): one benchmark per bench_*.cpp of the current folder.
function(bsv_folder_benches)
  cmake_parse_arguments(FB "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp)
  foreach(b IN LISTS benches)
    get_filename_component(n ${b} NAME_WE)
    bsv_add_bench(${n} SOURCES ${b} LIBS ${FB_LIBS})
  endforeach()
endfunction()

# bsv_folder_fuzzers(LIBS ...): one fuzz target per fuzz_*.cpp; corpus in corpus/<name>/.
function(bsv_folder_fuzzers)
  cmake_parse_arguments(FZ "" "" "LIBS" ${ARGN})
  file(GLOB fz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
  foreach(f IN LISTS fz)
    get_filename_component(n ${f} NAME_WE)
    bsv_add_fuzz(${n} SOURCES ${f} LIBS ${FZ_LIBS})
  endforeach()
endfunction()
