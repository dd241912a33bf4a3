# Shared build rules: every folder of the layout is one library, its tests and
# benchmarks sit beside the sources and are picked up by their file names.

find_program(PLINTH_CCACHE ccache)
if(PLINTH_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${PLINTH_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PLINTH_CCACHE})
endif()

# mold where the set-up installed it: the test programs each link most of the tree, and the default
# linker spent more time on them than the compiler did on the code.
find_program(PLINTH_MOLD mold)
if(PLINTH_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Static libraries are thin archives: they name the objects beside them instead of holding copies,
# so a build folder keeps each object once (the copies were as large as the libraries' objects). A
# link reads the same objects either way.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# The sanitizer and fuzz builds keep line tables only: enough for their reports' stacks, and a
# fraction of the full debug information's size to write, link and store.
if(PLINTH_FUZZ OR NOT PLINTH_SANITIZE STREQUAL "")
  add_compile_options(-g1)
endif()
# The other builds keep their full debug information beside the objects (split DWARF): the
# debugger finds it there, and the test and benchmark programs, each linking most of the tree, no
# longer carry a copy of it each.
if(NOT PLINTH_FUZZ AND PLINTH_SANITIZE STREQUAL "")
  add_compile_options(-gsplit-dwarf)
endif()
# Debug information is compressed wherever it is written, in the objects, their split files and the
# programs: uncompressed, the build folders outgrew the disk of a machine that keeps two of them, and
# the compiler cache held a third as much.
add_compile_options(-gz)
add_link_options(-Wl,--compress-debug-sections=zlib)
# The address sanitizer and fuzz builds optimise at -O1, as the sanitizer's own guide advises:
# instrumented at -O2, the test files took twice as long to compile. (The thread sanitizer build's
# libraries stay at -O2: at -O1 this compiler warned falsely of an overflowing memset in a vector's
# resize inlined into a test file, and the libraries' code is what its long entries run.)
if(PLINTH_FUZZ OR PLINTH_SANITIZE STREQUAL "address")
  add_compile_options(-O1)
endif()
# Test files compile at -O0 in the normal and sanitizer builds: the code they test is the libraries',
# built at the build's own level (where the sanitizers' checks are too), and a test file's own code is
# mostly the test framework's macros over large functions, which the optimiser took long over for
# nothing a test run could tell. At -O0 the normal build's test files took a sixth less to compile
# than at -O1 with gcc, the address build's two fifths less with clang and the thread build's a third
# less than at -O2, while the suites ran about as long as before, bar the few files under
# plinth_optimised_test_files.
# Test and benchmark files keep line tables only, as the sanitizer builds do: a failure's stack and a
# profile's lines need no more, the code a debugger steps through is the libraries', which keep
# theirs whole, and the full information was more than a quarter of a test file's compile.
set(PLINTH_TEST_OPTIMISATION)
set(PLINTH_TEST_DEBUG_INFO)
set(PLINTH_TEST_OPTIMISED)
if(PLINTH_SANITIZE STREQUAL "" AND NOT PLINTH_FUZZ)
  set(PLINTH_TEST_OPTIMISATION -O0)
  set(PLINTH_TEST_DEBUG_INFO -g1)
  # At -O1 this compiler's bounds warnings misread the standard library's own string and vector code
  # inlined into test bodies (as they do under the thread sanitizer's build); the libraries keep them.
  set(PLINTH_TEST_OPTIMISED -O1 -Wno-array-bounds -Wno-stringop-overflow)
elseif(PLINTH_SANITIZE STREQUAL "address")
  set(PLINTH_TEST_OPTIMISATION -O0)
  set(PLINTH_TEST_OPTIMISED -O1)
elseif(PLINTH_SANITIZE STREQUAL "thread")
  set(PLINTH_TEST_OPTIMISATION -O0)
  set(PLINTH_TEST_OPTIMISED -O2)
endif()

# The address and fuzz builds' libraries are shared: statically linked, each of their test and fuzzer
# programs carried its own instrumented copy of most of the tree, and the programs were two thirds of
# the address folder and nine tenths of the fuzz folder.
set(PLINTH_LIBRARY_KIND STATIC)
if(PLINTH_FUZZ OR PLINTH_SANITIZE STREQUAL "address")
  set(PLINTH_LIBRARY_KIND SHARED)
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
  # The programs are linked at a fixed address: position-independent, each carried a run-time
  # relocation for every pointer in the sanitizers' data of its checks, a third of a test program.
  add_link_options(-no-pie)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The heap counter the allocation tests read replaces operator new weakly, and clang's sanitizer
    # runtime linked into a program brings strong ones of its own: the programs use the runtime's
    # shared library instead (as gcc's programs always do), whose operators a program's own replace.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-file-name=libclang_rt.asan-x86_64.so
                    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(asan_runtime_dir "${asan_runtime}" DIRECTORY)
    add_link_options(-shared-libasan -Wl,-rpath,${asan_runtime_dir})
  endif()
elseif(PLINTH_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PLINTH_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PLINTH_SANITIZE must be empty, 'address' or 'thread'")
endif()

# plinth_unity(<target>)
# With PLINTH_UNITY a library compiles its sources a batch at a time, one file including the batch:
# a library's files read the same engine headers, and under the sanitizers parsing and instrumenting
# those again for every file was most of a library's compile. Test programs stay one object a file:
# they read the shared precompiled header instead, and their file-local helpers share names freely.
function(plinth_unity target)
  if(PLINTH_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PLINTH_UNITY_BATCH})
  endif()
endfunction()

# plinth_optimised_test_files(<test files...>)
# Test files of the current folder whose own code does their tests' heavy work (a walk over every
# pixel of the built art, a long animation through the track templates the file instantiates, which
# the linker may then take for the library's too) compile optimised where the other test files
# compile at -O0: unoptimised, they ran ten times as long. They read their headers themselves, since
# the shared precompiled header is made at the other files' level.
function(plinth_optimised_test_files)
  if(NOT PLINTH_TEST_OPTIMISED)
    return()
  endif()
  set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS "${PLINTH_TEST_OPTIMISED}")
endfunction()

# plinth_library(<target> [NO_UNITY] [FOLDERS <sub-folders...>] [IN_PROGRAMS <files...>] [DEPS <targets...>]
#                [PACKAGES <imported targets...>])
# Builds every .cpp of the current folder (and of the listed sub-folders, for a library whose
# parts call each other freely yet read better apart) that is not a test or a benchmark. NO_UNITY
# keeps a library one object a file even with PLINTH_UNITY (see plinth_unity). The files under
# IN_PROGRAMS (names without folders) are compiled once and linked into every program that links
# the library, directly or through others, instead of into the library: definitions that a program
# must hold itself to take precedence, as replacements of operator new do (in a shared library, the
# sanitizer runtime's own operators, loaded first, are found before them).
function(plinth_library target)
  cmake_parse_arguments(ARG "NO_UNITY" "" "FOLDERS;IN_PROGRAMS;DEPS;PACKAGES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "_(test|bench|fuzz)\\.cpp$")
  list(TRANSFORM ARG_IN_PROGRAMS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(REMOVE_ITEM sources ${ARG_IN_PROGRAMS})
  add_library(${target} ${PLINTH_LIBRARY_KIND} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PLINTH_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PACKAGES})
  if(NOT ARG_NO_UNITY)
    plinth_unity(${target})
  endif()
  if(ARG_IN_PROGRAMS)
    add_library(${target}_in_programs OBJECT ${ARG_IN_PROGRAMS})
    target_include_directories(${target}_in_programs PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${target}_in_programs PRIVATE ${PLINTH_WARNINGS})
    # The objects join the link of each program that the library's usage reaches, and of no library.
    target_link_libraries(${target} INTERFACE
      "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:${target}_in_programs>>")
  endif()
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
  set_property(GLOBAL APPEND PROPERTY PLINTH_CONTENT_TOOL_PROGRAMS ${ARG_PROGRAM})
endfunction()

# plinth_test_header()
# The precompiled header the test programs share, made by the first program that wants it. Its
# compile options are the test programs' own, as a shared header needs.
function(plinth_test_header)
  if(TARGET plinth_test_header)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/plinth_test_header.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The shared precompiled header's own compile.\n")
  add_library(plinth_test_header OBJECT ${source})
  target_compile_options(plinth_test_header PRIVATE ${PLINTH_WARNINGS} ${PLINTH_TEST_OPTIMISATION} ${PLINTH_TEST_DEBUG_INFO})
  target_link_libraries(plinth_test_header PRIVATE GTest::gtest GTest::gmock)
  # The window library's flags define _REENTRANT, which the C library's headers read: the header and
  # every program that shares it define it, so that it serves the programs that link the window
  # library and the others alike (with the GNU extensions on, it changes nothing the headers declare).
  target_compile_definitions(plinth_test_header PRIVATE _REENTRANT)
  # clang writes the headers' modification times into the precompiled header, and the build writes
  # the header's own list afresh in every new build folder: each folder's header then differed, and
  # the compiler cache, which hashes the header a compile reads, missed for every test file of a
  # warm build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(plinth_test_header PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  target_precompile_headers(plinth_test_header PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <sstream> <string> <vector>)
endfunction()

# plinth_test_program(<target> LABEL <label> SOURCES <files...> [DEPS <targets...>]
#                     [DEFINITIONS <definitions...>] [PROGRAMS <targets...>] [TIMEOUT <seconds>]
#                     [COST <seconds>] [PROPERTIES <test properties...>])
# One GoogleTest program over the given files. Each test becomes its own CTest entry, run in its own
# process, named "<target>.<Suite>.<Test>"; with PLINTH_TESTS_WHOLE the program is one CTest entry
# instead, run whole, so state that one test leaves behind meets the tests after it; with BY_FILE
# each source file's tests run whole instead, one CTest entry a file ("<target>.<file name>"), for
# programs whose files still meet state that another file's tests left; with EACH_TEST the tests
# stay entries of their own even then, for programs whose tests each start the built program and
# keep nothing in their own process that a whole run could show; the files under SPLIT (names
# without folders) keep each test an entry of its own in a BY_FILE run, for files of long tests that
# would hold a whole run back ("<target>.<Suite>.<Test>"). PROGRAMS are programs the
# tests run, built before them. COST is about how long the program's long entries run (in the build
# where they run longest): CTest starts the costliest entries first, and a fresh build folder has no
# timings of its own to go by, so without it the long entries, most of them defined last, started
# last and held the end of a stage's run. PROPERTIES are more CTest properties of every entry (a
# fixture that one program sets up and another requires). One label, because discovered tests lose
# the list separator of a label list.
function(plinth_test_program target)
  cmake_parse_arguments(ARG "BY_FILE;EACH_TEST" "LABEL;TIMEOUT;COST" "SOURCES;DEPS;DEFINITIONS;PROGRAMS;SPLIT;PROPERTIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  # A program of several test files reads the test framework and the standard library from the one
  # precompiled header every test program shares: parsing them again was a third of a test file's
  # compile. (A program of one or two files would wait on the header for little.)
  list(LENGTH ARG_SOURCES source_count)
  if(source_count GREATER_EQUAL 3)
    plinth_test_header()
    target_precompile_headers(${target} REUSE_FROM plinth_test_header)
    target_compile_definitions(${target} PRIVATE _REENTRANT)
  endif()
  target_compile_options(${target} PRIVATE ${PLINTH_WARNINGS} ${PLINTH_TEST_OPTIMISATION} ${PLINTH_TEST_DEBUG_INFO})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_PROGRAMS)
    add_dependencies(${target} ${ARG_PROGRAMS})
  endif()
  if(ARG_EACH_TEST)
    set(whole OFF)
  else()
    set(whole ${PLINTH_TESTS_WHOLE})
  endif()
  if(whole AND ARG_BY_FILE)
    foreach(source IN LISTS ARG_SOURCES)
      # The file's suites, as the test macros name them; parameterised suites carry a prefix.
      file(STRINGS ${source} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P)\\([ \t]*[A-Za-z0-9_]+")
      set(filter)
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*TEST(_F|_P)?\\([ \t]*([A-Za-z0-9_]+).*" "\\2" suite "${line}")
        if(NOT "${suite}.*" IN_LIST filter)
          list(APPEND filter "${suite}.*" "*/${suite}.*")
        endif()
      endforeach()
      get_filename_component(file_name ${source} NAME)
      if(filter AND file_name IN_LIST ARG_SPLIT)
        # A file of long tests: each test an entry, so that they run side by side.
        foreach(line IN LISTS lines)
          string(REGEX REPLACE "^[ \t]*TEST(_F|_P)?\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+).*" "\\2.\\3"
                 test "${line}")
          if(NOT test MATCHES "^[A-Za-z0-9_]+\\.[A-Za-z0-9_]+$")
            message(FATAL_ERROR "${source}: a test of a split file names its suite and test on one line: ${line}")
          endif()
          add_test(NAME ${target}.${test} COMMAND ${target} --gtest_filter=${test}:*/${test}/*)
          set_tests_properties(${target}.${test} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST} ${ARG_PROPERTIES})
        endforeach()
      elseif(filter)
        get_filename_component(name ${source} NAME_WE)
        list(JOIN filter ":" filter)
        add_test(NAME ${target}.${name} COMMAND ${target} --gtest_filter=${filter})
        math(EXPR whole_timeout "${ARG_TIMEOUT} * 3")
        set_tests_properties(${target}.${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${whole_timeout} COST ${ARG_COST} ${ARG_PROPERTIES})
      endif()
    endforeach()
  elseif(whole)
    # A whole program runs its tests one after another: it gets the time of all of them.
    add_test(NAME ${target} COMMAND ${target})
    math(EXPR whole_timeout "${ARG_TIMEOUT} * 6")
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${whole_timeout} COST ${ARG_COST} ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${target}."
      PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST} ${ARG_PROPERTIES})
  endif()
  set_property(GLOBAL APPEND PROPERTY PLINTH_TEST_PROGRAMS ${target})
  if(ARG_LABEL MATCHES "_threaded$")
    set_property(GLOBAL APPEND PROPERTY PLINTH_THREADED_TEST_PROGRAMS ${target})
  endif()
endfunction()

# plinth_tests(<library> LABEL <area> [NAME <name>] [THREADED <test files...>] [STANDALONE <test files...>]
#              [EACH_TEST <test files...> [COST <seconds>]] [DEPS <targets...>] [DEFINITIONS <definitions...>] [PROGRAMS <targets...>])
# The *_test.cpp files of the folder as one test program, <library>_tests, labelled with its area.
# NAME replaces <library> in the programs' names: how a sub-folder of a library (FOLDERS) keeps
# test programs of its own.
# Files named under THREADED form a second program, <library>_threaded_tests, labelled
# "<area>_threaded": ctest's -L takes a regular expression, so "-L <area>" still selects them and
# "-L threaded" selects only them (what the ThreadSanitizer build runs). A file named under
# STANDALONE is a program of its own, <library>_<file name> (threaded or not, as listed), for tests
# that replace the program's operator new to count allocations, that choose what a library reads
# once per process (the audio library's output backend), or that a CTest entry runs in a special
# way (under a virtual X server). A file named under EACH_TEST is a program of its own too, whose
# tests stay entries of their own in every build (see plinth_test_program's EACH_TEST), for a file
# of long tests that each start programs of their own: run whole, it held its program's entry past
# two minutes; COST is about how long its entries run (see plinth_test_program). RUN_BY_FILE: see plinth_test_program's BY_FILE, and SPLIT its files of long tests. Few programs rather than one a file: each links the
# whole library graph below it, and the links were most of the build.
function(plinth_tests library)
  if(NOT PLINTH_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "RUN_BY_FILE" "LABEL;NAME;COST" "THREADED;STANDALONE;EACH_TEST;DEPS;DEFINITIONS;PROGRAMS;SPLIT" ${ARGN})
  set(program ${library})
  if(ARG_NAME)
    set(program ${ARG_NAME})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(plain)
  set(threaded)
  set(common DEPS ${library} ${ARG_DEPS} DEFINITIONS ${ARG_DEFINITIONS} PROGRAMS ${ARG_PROGRAMS})
  if(ARG_RUN_BY_FILE)
    list(APPEND common BY_FILE SPLIT ${ARG_SPLIT})
  endif()
  foreach(test_source IN LISTS tests)
    get_filename_component(file_name ${test_source} NAME)
    if(file_name IN_LIST ARG_EACH_TEST)
      if(file_name IN_LIST ARG_THREADED)
        message(FATAL_ERROR "${file_name}: a file under EACH_TEST runs in the normal and address builds only")
      endif()
      get_filename_component(name ${test_source} NAME_WE)
      if(NOT PLINTH_TESTS_THREADED_ONLY)
        plinth_test_program(${program}_${name} EACH_TEST LABEL ${ARG_LABEL} COST "${ARG_COST}" SOURCES ${test_source}
                            ${common})
      endif()
    elseif(file_name IN_LIST ARG_STANDALONE)
      get_filename_component(name ${test_source} NAME_WE)
      if(file_name IN_LIST ARG_THREADED)
        plinth_test_program(${program}_${name} LABEL ${ARG_LABEL}_threaded SOURCES ${test_source} ${common})
      elseif(NOT PLINTH_TESTS_THREADED_ONLY)
        plinth_test_program(${program}_${name} LABEL ${ARG_LABEL} SOURCES ${test_source} ${common})
      endif()
    elseif(file_name IN_LIST ARG_THREADED)
      list(APPEND threaded ${test_source})
    else()
      list(APPEND plain ${test_source})
    endif()
  endforeach()
  if(plain AND NOT PLINTH_TESTS_THREADED_ONLY)
    plinth_test_program(${program}_tests LABEL ${ARG_LABEL} SOURCES ${plain} ${common})
  endif()
  if(threaded)
    plinth_test_program(${program}_threaded_tests LABEL ${ARG_LABEL}_threaded SOURCES ${threaded} ${common})
  endif()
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
    target_compile_options(${library}_${name} PRIVATE ${PLINTH_WARNINGS} ${PLINTH_TEST_DEBUG_INFO})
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
    set_property(GLOBAL APPEND PROPERTY PLINTH_FUZZ_TARGETS ${library}_${name})
    # All fuzzers land in one folder under their source's name, which scripts/fuzz.sh runs.
    set_target_properties(${library}_${name} PROPERTIES
      OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  endforeach()
endfunction()
