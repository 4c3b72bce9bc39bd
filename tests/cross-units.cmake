# cmake -DTREE=folder -DCTEST=ctest "-DEXCLUDED=case;..." -P cross-units.cmake
# Runs the unit test cases of the cross build in TREE, each in a process of its own as its
# toolchain file starts them: the cases labelled `unit` (tests/CMakeLists.txt, maravox_test's
# UNIT) but the EXCLUDED ones. It first checks that these are every case of the test programs
# built there less EXCLUDED, and that each of EXCLUDED is such a case, so that no case is left
# out unseen on every processor.

cmake_minimum_required(VERSION 3.20)  # for IN_LIST

# Every case of a test program built in TREE: a test whose command runs one with a filter of
# that case. ctest's name of a parameterized case has its value beside it; the filter has not.
execute_process(COMMAND ${CTEST} --test-dir ${TREE} --show-only=json-v1
                OUTPUT_VARIABLE json COMMAND_ERROR_IS_FATAL ANY)
string(JSON count LENGTH "${json}" tests)
set(built)
set(built_names)  # the test of each case of built
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last})
  if(index EQUAL count)
    break()  # no test at all
  endif()
  string(JSON name GET "${json}" tests ${index} name)
  string(JSON command ERROR_VARIABLE no_command GET "${json}" tests ${index} command)
  if(no_command)
    continue()  # a program not built
  endif()
  set(program OFF)
  set(case "")
  string(JSON words LENGTH "${command}")
  math(EXPR last_word "${words} - 1")
  foreach(word RANGE ${last_word})
    string(JSON argument GET "${command}" ${word})
    string(FIND "${argument}" "${TREE}/tests/" at)
    if(at EQUAL 0 AND EXISTS "${argument}")
      set(program ON)
    elseif(argument MATCHES "^--gtest_filter=(.+)$")
      set(case "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(program AND case)
    list(APPEND built "${case}")
    list(APPEND built_names "${name}")
  endif()
endforeach()

if(NOT built)
  get_filename_component(name ${TREE} NAME)
  message(FATAL_ERROR "no unit test program is built in ${TREE}: `make ${name}` builds them")
endif()

set(expected ${built})
set(excluded)
foreach(case IN LISTS EXCLUDED)
  if(NOT case IN_LIST built)
    message(FATAL_ERROR "excluded, but no case of the unit tests built in ${TREE}: ${case}")
  endif()
  list(REMOVE_ITEM expected "${case}")
  string(REPLACE "." "\\." case "${case}")
  list(APPEND excluded "${case}")
endforeach()
if(NOT expected)
  message(FATAL_ERROR "no unit test case is built in ${TREE}")
endif()
set(selection -L "^unit$")
if(excluded)
  list(JOIN excluded "|" alternatives)
  list(APPEND selection -E "^(${alternatives})( |$)")
endif()

# The cases selected, each by the case its test runs.
execute_process(COMMAND ${CTEST} --test-dir ${TREE} -N ${selection}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${listing}")
set(selected)
set(stray)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  list(FIND built_names "${name}" at)
  if(at GREATER_EQUAL 0)
    list(GET built ${at} case)
    list(APPEND selected "${case}")
  else()
    list(APPEND stray "${name}")
  endif()
endforeach()

set(left_out ${expected})
if(selected)
  list(REMOVE_ITEM left_out ${selected})
  list(REMOVE_ITEM selected ${expected})
  list(APPEND stray ${selected})
endif()
if(left_out OR stray)
  list(JOIN left_out "\n  " left_out)
  list(JOIN stray "\n  " stray)
  message(FATAL_ERROR "the cases run are not every unit test case built in ${TREE} less the "
          "excluded ones:\nleft out:\n  ${left_out}\nnot of a unit test program:\n  ${stray}")
endif()

# Each of them run, and passed: ctest's status, and its count of the tests it ran.
list(LENGTH expected cases)
execute_process(COMMAND ${CTEST} --test-dir ${TREE} --output-on-failure --no-tests=error
                        ${selection}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
message("${output}")
if(failed OR NOT output MATCHES "100% tests passed, 0 tests failed out of ${cases}\n")
  message(FATAL_ERROR "the ${cases} unit test cases in ${TREE} did not all run and pass")
endif()
