# Reads the table of processors, cmake/processors.txt, through its one reader,
# scripts/processors, into MARAVOX_PROCESSORS (the names, in the table's order) and, for each
# NAME, MARAVOX_<NAME>_TRIPLE, _DEBIAN, _QEMU, _STATIC, _PIE, _NATIVE and _EXCLUDED, with "-"
# read as empty. A bad row stops the configure with the reader's word on it. Included by the
# build and by the toolchain files alike.
function(maravox_read_processor_table)
  set(reader ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/processors)
  execute_process(COMMAND ${reader} OUTPUT_VARIABLE rows ERROR_VARIABLE error
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the table of processors cannot be read: ${error}")
  endif()
  string(REGEX REPLACE "\n$" "" rows "${rows}")
  string(REPLACE "\n" ";" rows "${rows}")
  set(columns TRIPLE DEBIAN QEMU STATIC PIE NATIVE EXCLUDED)
  set(names)
  foreach(row IN LISTS rows)
    string(REPLACE " " ";" fields "${row}")
    list(POP_FRONT fields name)
    list(APPEND names ${name})
    foreach(column field IN ZIP_LISTS columns fields)
      if(field STREQUAL "-")
        set(field "")
      endif()
      string(REPLACE "," ";" field "${field}")
      set(MARAVOX_${name}_${column} "${field}" PARENT_SCOPE)
    endforeach()
  endforeach()
  set(MARAVOX_PROCESSORS ${names} PARENT_SCOPE)
endfunction()
