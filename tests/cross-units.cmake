# cmake -DTREE=folder -DCTEST=ctest "-DEXCLUDED=case;..." -P cross-units.cmake
# Runs the unit test cases of the cross build in TREE, each in a process of its own as its
# toolchain file starts them: the cases labelled `unit` (tests/CMakeLists.txt, maravox_test's
# UNIT) but the EXCLUDED ones. It first checks that these are every case of the test programs
# built there less EXCLUDED, and that each of EXCLUDED is such a case, so that no case is left
# out unseen on every processor.

cmake_minimum_required(VERSION 3.20)  # for IN_LIST

set(excluded)
foreach(case IN LISTS EXCLUDED)
  string(REPLACE "." "\\." case "${case}")
  list(APPEND excluded "${case}")
endforeach()
set(selection -L "^unit$")
if(excluded)
  list(JOIN excluded "|" alternatives)
  list(APPEND selection -E "^(${alternatives})$")
endif()

# Every case of a test program built in TREE: a test whose command runs one with a filter.
execute_process(COMMAND ${CTEST} --test-dir ${TREE} --show-only=json-v1
                OUTPUT_VARIABLE json COMMAND_ERROR_IS_FATAL ANY)
string(JSON count LENGTH "${json}" tests)
set(built)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${json}" tests ${index} name)
  string(JSON command ERROR_VARIABLE no_command GET "${json}" tests ${index} command)
  if(no_command)
    continue()  # a program not built
  endif()
  set(program OFF)
  set(filtered OFF)
  string(JSON words LENGTH "${command}")
  math(EXPR last_word "${words} - 1")
  foreach(word RANGE ${last_word})
    string(JSON argument GET "${command}" ${word})
    string(FIND "${argument}" "${TREE}/tests/" at)
    if(at EQUAL 0 AND EXISTS "${argument}")
      set(program ON)
    elseif(argument MATCHES "^--gtest_filter=")
      set(filtered ON)
    endif()
  endforeach()
  if(program AND filtered)
    list(APPEND built "${name}")
  endif()
endforeach()

if(NOT built)
  get_filename_component(name ${TREE} NAME)
  message(FATAL_ERROR "no unit test program is built in ${TREE}: `make ${name}` builds them")
endif()

set(expected ${built})
foreach(case IN LISTS EXCLUDED)
  if(NOT case IN_LIST built)
    message(FATAL_ERROR "excluded, but no case of the unit tests built in ${TREE}: ${case}")
  endif()
  list(REMOVE_ITEM expected "${case}")
endforeach()

execute_process(COMMAND ${CTEST} --test-dir ${TREE} -N ${selection}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${listing}")
set(selected)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  list(APPEND selected "${name}")
endforeach()

set(left_out ${expected})
set(stray ${selected})
if(selected AND expected)
  list(REMOVE_ITEM left_out ${selected})
  list(REMOVE_ITEM stray ${expected})
endif()
if(left_out OR stray OR NOT expected)
  list(JOIN left_out "\n  " left_out)
  list(JOIN stray "\n  " stray)
  message(FATAL_ERROR "the cases run are not every unit test case built in ${TREE} less the "
          "excluded ones:\nleft out:\n  ${left_out}\nnot of a unit test program:\n  ${stray}")
endif()

execute_process(COMMAND ${CTEST} --test-dir ${TREE} --output-on-failure --no-tests=error
                        ${selection}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "unit tests failed in ${TREE}")
endif()
