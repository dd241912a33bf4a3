# Shared build rules: every folder of the layout is one library, its tests and
# benchmarks sit beside the sources and are picked up by their file names.

find_program(PLINTH_CCACHE ccache)
if(PLINTH_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${PLINTH_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PLINTH_CCACHE})
endif()

set(PLINTH_WARNINGS -Wall -Wextra)
if(PLINTH_WERROR)
  list(APPEND PLINTH_WARNINGS -Werror)
endif()

if(PLINTH_FUZZ)
  # Fuzzers build the whole tree with coverage so the libraries they drive are
  # instrumented too; the fuzzer programs add the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PLINTH_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(PLINTH_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PLINTH_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PLINTH_SANITIZE must be empty, 'address' or 'thread'")
endif()

# plinth_library(<target> [DEPS <targets...>] [PACKAGES <imported targets...>])
# Builds every .cpp of the current folder that is not a test or a benchmark.
function(plinth_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PACKAGES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PLINTH_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PACKAGES})
endfunction()

# plinth_tool(<name> PROGRAM <program> [DEPS <targets...>] [PROGRAM_DEPS <targets...>])
# A content tool: the library tool_<name> of <name>.cpp, which tests drive in memory, and the
# program <program> of main.cpp over it.
function(plinth_tool name)
  cmake_parse_arguments(ARG "" "PROGRAM" "DEPS;PROGRAM_DEPS" ${ARGN})
  add_library(tool_${name} STATIC ${name}.cpp)
  target_include_directories(tool_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(tool_${name} PRIVATE ${PLINTH_WARNINGS})
  target_link_libraries(tool_${name} PUBLIC ${ARG_DEPS})
  add_executable(${ARG_PROGRAM} main.cpp)
  target_compile_options(${ARG_PROGRAM} PRIVATE ${PLINTH_WARNINGS})
  target_link_libraries(${ARG_PROGRAM} PRIVATE tool_${name} ${ARG_PROGRAM_DEPS})
endfunction()

# plinth_tests(<library> LABEL <area> [THREADED <test files...>] [DEPS <targets...>]
#              [DEFINITIONS <definitions...>] [PROGRAMS <targets...>])
# One test program per *_test.cpp, labelled with its area. Files named under
# THREADED are labelled "<area>_threaded" instead: ctest's -L takes a regular
# expression, so "-L <area>" still selects them and "-L threaded" selects only
# them (what the ThreadSanitizer build runs). One label, because discovered
# tests lose the list separator of a label list. PROGRAMS are programs the tests
# run, built before them.
function(plinth_tests library)
  if(NOT PLINTH_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "THREADED;DEPS;DEFINITIONS;PROGRAMS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_source IN LISTS tests)
    get_filename_component(name ${test_source} NAME_WE)
    set(test_target ${library}_${name})
    add_executable(${test_target} ${test_source})
    target_compile_options(${test_target} PRIVATE ${PLINTH_WARNINGS})
    target_link_libraries(${test_target} PRIVATE ${library} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(ARG_DEFINITIONS)
      target_compile_definitions(${test_target} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_PROGRAMS)
      add_dependencies(${test_target} ${ARG_PROGRAMS})
    endif()
    set(labels ${ARG_LABEL})
    get_filename_component(file_name ${test_source} NAME)
    if(file_name IN_LIST ARG_THREADED)
      set(labels ${ARG_LABEL}_threaded)
    endif()
    gtest_discover_tests(${test_target}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${test_target}."
      PROPERTIES LABELS "${labels}" TIMEOUT 300)
  endforeach()
endfunction()

# plinth_benchmarks(<library> [DEPS <targets...>])
# One benchmark program per *_bench.cpp, built by default and run on demand.
function(plinth_benchmarks library)
  if(NOT PLINTH_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(bench_source IN LISTS benches)
    get_filename_component(name ${bench_source} NAME_WE)
    add_executable(${library}_${name} ${bench_source})
    target_compile_options(${library}_${name} PRIVATE ${PLINTH_WARNINGS})
    target_link_libraries(${library}_${name} PRIVATE ${library} ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  endforeach()
endfunction()

# plinth_fuzzers(<library> [DEPS <targets...>])
# One libFuzzer program per *_fuzz.cpp when PLINTH_FUZZ is on (needs clang).
function(plinth_fuzzers library)
  if(NOT PLINTH_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(fuzz_source IN LISTS fuzzers)
    get_filename_component(name ${fuzz_source} NAME_WE)
    add_executable(${library}_${name} ${fuzz_source})
    target_compile_options(${library}_${name} PRIVATE ${PLINTH_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${library}_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${library}_${name} PRIVATE ${library} ${ARG_DEPS})
    # All fuzzers land in one folder under their source's name, which scripts/fuzz.sh runs.
    set_target_properties(${library}_${name} PROPERTIES
      OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  endforeach()
endfunction()
