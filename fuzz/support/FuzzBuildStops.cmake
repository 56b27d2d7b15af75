# cmake -DSOURCE_DIR=<tree> -DWORK=<folder> -DCLANG=<clang++> -P FuzzBuildStops.cmake
#
# Builds UbProbe.cpp with the flags of the libFuzzer build and fuzzes it from
# a corpus holding the one input that overflows: the run must stop at the
# first report of undefined behaviour and save that input, as the sanitizer
# suite stops there too. A build that only prints the report and goes on
# fails this check.
include(${SOURCE_DIR}/cmake/sanitizers.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${CLANG} ${BSV_FUZZ_FLAGS} -fsanitize=fuzzer ${BSV_SANITIZE_LINK_FLAGS}
          ${SOURCE_DIR}/fuzz/support/UbProbe.cpp -o ${WORK}/probe
  RESULT_VARIABLE built ERROR_VARIABLE buildErrors)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the probe did not build: ${buildErrors}")
endif()
file(WRITE ${WORK}/corpus/overflow "UB")
execute_process(
  COMMAND ${WORK}/probe -runs=100 -max_total_time=20 -artifact_prefix=${WORK}/ ${WORK}/corpus
  RESULT_VARIABLE ran OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
if(NOT out MATCHES "runtime error: signed integer overflow")
  message(FATAL_ERROR "the probe reported no overflow:\n${out}")
endif()
if(ran EQUAL 0)
  message(FATAL_ERROR "the fuzzer went on after undefined behaviour:\n${out}")
endif()
file(GLOB saved ${WORK}/crash-*)
list(LENGTH saved count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the fuzzer saved no input for the report:\n${out}")
endif()
file(READ ${saved} input)
if(NOT input STREQUAL "UB")
  message(FATAL_ERROR "the fuzzer saved another input: '${input}'")
endif()
