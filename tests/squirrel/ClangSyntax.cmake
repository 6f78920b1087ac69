# Compiles every source of the project that uses computed goto (GNU C's
# `goto *label`) with clang++ -fsyntax-only: Clang refuses such a jump out of
# the lifetime of a local with a destructor, which GCC, the usual compiler,
# accepts; the fuzzing build uses Clang and would break unnoticed.
# Run as: cmake -DCLANGXX=clang++ -DROOT=<source folder> -P ClangSyntax.cmake
file(GLOB_RECURSE sources ${ROOT}/*.cpp ${ROOT}/*.h)
set(checked 0)
set(failed "")
foreach(file IN LISTS sources)
  file(RELATIVE_PATH rel ${ROOT} ${file})
  if(rel MATCHES "^build" OR rel MATCHES "^\\.")
    continue()
  endif()
  file(STRINGS ${file} gotos REGEX "goto[ \t]*\\*")
  if(NOT gotos OR NOT rel MATCHES "\\.cpp$")
    continue()
  endif()
  get_filename_component(dir ${file} DIRECTORY)
  execute_process(
    COMMAND ${CLANGXX} -std=c++20 -fsyntax-only -I${ROOT} -I${dir} -I${ROOT}/squirrel/include ${file}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  math(EXPR checked "${checked} + 1")
  if(NOT rc EQUAL 0)
    message("${rel}: clang++ refuses it\n${err}")
    list(APPEND failed ${rel})
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source with computed goto found under ${ROOT} (the VM's loop uses it)")
endif()
if(failed)
  message(FATAL_ERROR "clang++ -fsyntax-only failed for: ${failed}")
endif()
message("clang++ accepts the ${checked} source(s) with computed goto")
