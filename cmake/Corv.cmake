# Helpers shared by every folder's CMakeLists.txt.

# corv_library(NAME [DIRS dir...] [DEPS target...] [EXCLUDE file...]
#               [ALONE file...])
# One static library from every .cpp in the listed folders (relative to the
# calling folder, default "."). Include paths start at the repository root.
# The library's units compile sixteen to one unit (in the order of their
# names): they share most of their headers, so that costs about a third of
# compiling them one by one (eight to a unit took 23% more processor time
# than sixteen, thirty-two no less), while a change rebuilds only its own
# group.
# Names at file scope (anonymous namespaces, statics) are therefore unique
# within a library. ALONE lists units that compile on their own (code of
# another project's making that is not written for it).
function(corv_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE;ALONE" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  # The globs of "." give paths with "/./"; compare normalised paths.
  list(TRANSFORM sources REPLACE "/\\./" "/")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${CORV_UNITY_LIBRARIES} UNITY_BUILD_BATCH_SIZE 16)
  foreach(alone IN LISTS ARG_ALONE)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# corv_build_paths(TARGET NAME VALUE [NAME VALUE]...)
# Defines for TARGET the build paths named in tests/support/BuildPaths.h
# (NAME one of its constants, VALUE a path; generator expressions allowed) in
# one generated unit, so that no other unit of TARGET carries an absolute path
# and the compiler cache serves them in every checkout. A target may call it
# more than once.
function(corv_build_paths target)
  set(content "// Written by corv_build_paths for ${target}.\nnamespace build_paths\n{\n")
  set(names)
  set(values ${ARGN})
  while(values)
    list(POP_FRONT values name value)
    string(APPEND content "extern const char ${name}[] = \"${value}\";\n")
    string(APPEND names "_${name}")
  endwhile()
  string(APPEND content "} // namespace build_paths\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths${names}.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
  target_sources(${target} PRIVATE ${file})
endfunction()

# corv_shared_headers(NAME LIBS target... HEADERS header...)
# One precompiled header NAME of the HEADERS that a whole kind of program
# (the tests, the benchmarks) includes nearly everywhere; each program of
# the kind reuses it (target_precompile_headers REUSE_FROM NAME). Parsing
# those headers anew was a good part of each unit's front end. The
# programs of a kind compile with the same options and definitions (those
# of the calling folder and of LIBS), which a shared precompiled header
# needs. Only headers that seldom change belong in it: a change to one
# rebuilds every program of the kind.
function(corv_shared_headers name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  # The target needs a unit of its own; an empty one compiles in no time.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "")
  add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without the headers' times in it the compiler cache may serve it.
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# The environment change that turns AddressSanitizer's leak check off for a
# test that draws through Mesa (see corv_test), keeping the run's other
# options.
set(corv_gl_no_leak_check "ASAN_OPTIONS=string_append::detect_leaks=0")
# Under ThreadSanitizer the drawing tests run without its lock-order
# (deadlock) detector: Mesa's own threads reuse the memory of mutexes they
# never destroyed, and the detector then stops the program on an internal
# check of its own (a lock it believes held). Races are still caught there,
# and the game's lock order is still checked by every test that runs it
# without drawing.
set(corv_gl_no_deadlock_check "TSAN_OPTIONS=string_append::detect_deadlocks=0")

# corv_test(NAME [GL] [KEEP_DEBUG] [COST n] [DIRS dir...] LIBS target...)
# One GoogleTest program from every .cpp in the listed folders of the calling
# folder, registered test by test with CTest. Tests run in a scratch folder of
# their own under the build tree. GL: the tests draw through OpenGL on SDL's
# "offscreen" driver (Mesa's llvmpipe without a GPU or display); they carry
# the label "gl" and one lock, so software rendering runs one at a time, and
# run without leak checks under AddressSanitizer (Mesa's driver leaks at exit
# from a module it has already unloaded, so no suppression can name it; their
# memory errors are still caught) and without the deadlock detector under
# ThreadSanitizer (see corv_gl_no_deadlock_check). In the sanitizer builds the drawing tests
# share no lock: there the checks slow the program's own code and not Mesa's,
# so one at a time the drawing tests alone outlast the rest of the run; each
# test's llvmpipe draws with one thread of its own instead of one per
# processor, so tests side by side do not crowd the processors. There a game
# run takes some 2 GB and each drawing test makes one run at a time, so
# each counts as two of CTest's parallel slots: six slots hold at most
# three runs, not the dozens that ran a machine out of memory.
# KEEP_DEBUG: the program keeps its debug information where the others are
# linked without it (CORV_UNSHIPPED_LINK).
# COST: the programs whose tests run for
# long (the game runs) start first in a parallel run that has no timings of
# its own yet; once it has, CTest orders by the measured times.
# With CORV_TEST_SUITES (the default build) a program that neither draws nor
# has a COST is registered suite by suite instead (cmake/GTestSuites.cmake):
# each CTest test runs one suite's tests in one process. Starting a test
# program (its shared libraries, its static tables) cost more processor time
# than most tests themselves: test by test, the tests that do not draw took
# about three times the processor time of running each program once. The
# game runs keep one CTest test each: they take seconds, and a suite of
# them would run for minutes in one process.
function(corv_test name)
  cmake_parse_arguments(ARG "GL;KEEP_DEBUG" "COST" "DIRS;LIBS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_executable(${name} ${sources})
  # Test units share most of their headers (GoogleTest and the engine's) and
  # much inline code (fakes, fixtures, GoogleTest's templates), so they
  # compile thirty-two to a unit (in the order of their names): that costs
  # 12% less processor time than sixteen to a unit, which cost 14% less than
  # eight (itself about a third of compiling them one by one), while a
  # change still rebuilds only its own group. Names at file scope are
  # therefore unique within a test program, not only within today's groups
  # (they shift as files come and go), and a macro a test file defines is
  # undefined at its end.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                        UNITY_BUILD ${CORV_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 32)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_precompile_headers(${name} REUSE_FROM corv_test_headers)
  target_link_options(${name} PRIVATE ${CORV_FIXED_ADDRESS_LINK})
  if(NOT ARG_KEEP_DEBUG)
    target_link_options(${name} PRIVATE ${CORV_UNSHIPPED_LINK})
  endif()
  corv_build_paths(${name} kTestSourceFolder "${CMAKE_CURRENT_SOURCE_DIR}")
  set(workdir ${CMAKE_BINARY_DIR}/tests/work/${name})
  file(MAKE_DIRECTORY ${workdir})
  set(cost)
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  # One variable per property: the discovered tests' property list would
  # split a list value apart. The drawing tests open no sound, so their one
  # modification is the sanitizer's check they go without (the leak check's,
  # or under ThreadSanitizer the deadlock detector's).
  if(ARG_GL AND (CORV_SANITIZE OR CORV_TSAN))
    if(CORV_TSAN)
      set(gl_checks ${corv_gl_no_deadlock_check})
    else()
      set(gl_checks ${corv_gl_no_leak_check})
    endif()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${workdir} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=offscreen ENVIRONMENT_MODIFICATION ${gl_checks}
                 LABELS gl ${cost})
    # The discovered tests' second variable: CTest reads this file after
    # the one that adds them (the list of names is discovery's).
    set(threads ${CMAKE_CURRENT_BINARY_DIR}/${name}_gl_threads.cmake)
    file(WRITE ${threads}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES PROCESSORS 2\n"
      "    ENVIRONMENT \"SDL_VIDEODRIVER=offscreen;LP_NUM_THREADS=1\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${threads})
  elseif(ARG_GL)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${workdir} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=offscreen ENVIRONMENT_MODIFICATION ${corv_gl_no_leak_check}
                 LABELS gl RESOURCE_LOCK llvmpipe ${cost})
  elseif(CORV_TEST_SUITES AND NOT ARG_COST)
    set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D WORKING_DIRECTORY=${workdir}
              -D OUTPUT=${suites} -D NAME=${name} -P ${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake
      BYPRODUCTS ${suites} VERBATIM)
    # Read by CTest; until the program is built, one test says so.
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
    file(WRITE ${include}
      "if(EXISTS \"${suites}\")\n"
      "  include(\"${suites}\")\n"
      "else()\n"
      "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${workdir} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=dummy ENVIRONMENT_MODIFICATION SDL_AUDIODRIVER=set:dummy ${cost})
  endif()
endfunction()

# corv_bench(NAME SOURCES file... LIBS target...)
# A benchmark program's units compile eight to one unit; names at file
# scope are therefore unique within a benchmark program.
function(corv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                        UNITY_BUILD ${CORV_UNITY_BENCHMARKS} UNITY_BUILD_BATCH_SIZE 8)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_link_options(${name} PRIVATE ${CORV_UNSHIPPED_LINK})
  target_precompile_headers(${name} REUSE_FROM corv_bench_headers)
endfunction()

# corv_fuzz(NAME SOURCES file... LIBS target... [BUILT_SEEDS glob])
# A fuzz target: SOURCES define LLVMFuzzerTestOneInput. Its seed corpus is
# the folder corpus/NAME beside the calling CMakeLists.txt. In the fuzzing
# build (CORV_FUZZ) the program fuzz_NAME is a libFuzzer program that
# scripts/fuzz runs; in every other build it is linked to a replay driver and
# the test fuzz_replay_NAME runs every seed once, so an input that once
# failed stays a test. BUILT_SEEDS (a shell pattern of files this build
# makes, such as the shipped archives) are replayed with the seeds.
function(corv_fuzz name)
  cmake_parse_arguments(ARG "" "BUILT_SEEDS" "SOURCES;LIBS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus at ${corpus}")
  endif()
  set(target fuzz_${name})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Threads::Threads)
  target_link_options(${target} PRIVATE ${CORV_FIXED_ADDRESS_LINK})
  if(CORV_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_options(${target} PRIVATE ${CORV_UNSHIPPED_LINK})
    target_link_libraries(${target} PRIVATE corv_fuzz_replay_main)
    set(workdir ${CMAKE_BINARY_DIR}/tests/work/${target})
    file(MAKE_DIRECTORY ${workdir})
    if(ARG_BUILT_SEEDS)
      add_test(NAME fuzz_replay_${name} COMMAND sh -c "exec \"$0\" \"$1\" ${ARG_BUILT_SEEDS}"
               $<TARGET_FILE:${target}> ${corpus} WORKING_DIRECTORY ${workdir})
    else()
      add_test(NAME fuzz_replay_${name} COMMAND ${target} ${corpus} WORKING_DIRECTORY ${workdir})
    endif()
    set_tests_properties(fuzz_replay_${name} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endif()
endfunction()
