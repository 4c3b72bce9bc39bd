# What the DOS and Windows builds share: the program and the runtime compiled freestanding by a
# compiler of their own, apart from the Linux build and its flags.
#
# maravox_freestanding_objects(OBJECTS TARGET DIR folder COMPILER compiler PLATFORM name
#                              [FLAGS flag...] [START_FLAGS flag...] SOURCES file...
#                              [INCLUDES folder...])
# Compiles the back end's startup DIR/start.S (with START_FLAGS) and SOURCES (with FLAGS, and
# src, src/runtime, DIR and INCLUDES on the include path) into TARGET's folder of objects, and
# sets OBJECTS to the object files, for the platform's own link.
function(maravox_freestanding_objects objects_var target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DIR;COMPILER;PLATFORM"
                        "FLAGS;START_FLAGS;SOURCES;INCLUDES")
  set(includes)
  foreach(dir ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/runtime ${arg_DIR}
          ${arg_INCLUDES})
    list(APPEND includes -I${dir})
  endforeach()
  set(objects)
  set(objects_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-objects)
  foreach(source ${arg_DIR}/start.S ${arg_SOURCES})
    get_filename_component(name ${source} NAME)
    set(object ${objects_dir}/${name}.o)
    if(source MATCHES "\\.S$")
      set(flags ${arg_START_FLAGS})
    else()
      set(flags ${arg_FLAGS} ${includes})
    endif()
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objects_dir}
      COMMAND ${arg_COMPILER} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source} DEPFILE ${object}.d
      COMMENT "Compiling ${name} for ${arg_PLATFORM}" VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${objects_var} ${objects} PARENT_SCOPE)
endfunction()
