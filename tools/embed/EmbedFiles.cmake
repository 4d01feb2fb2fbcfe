# tindrel_embed_files(<target> ROOTS <dir>...)
#
# Creates the static library <target> that defines tindrel::embedded_files()
# (shell/embedded/embedded_files.h) over every file under the roots. Later
# roots add files; a file present under two roots stops the build. The table
# is generated again whenever a file under the roots or the tool changes.
function(tindrel_embed_files target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ROOTS")
  if(NOT arg_ROOTS)
    message(FATAL_ERROR "tindrel_embed_files(${target}): give at least one directory after ROOTS.")
  endif()
  set(roots)
  set(inputs)
  foreach(root IN LISTS arg_ROOTS)
    get_filename_component(root "${root}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${root}")
      message(FATAL_ERROR
        "tindrel_embed_files(${target}): the interface build output ${root} does not exist. "
        "Run `make ui` first.")
    endif()
    # CONFIGURE_DEPENDS: an added or removed file changes the table's inputs.
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${root}/*")
    list(APPEND roots "${root}")
    list(APPEND inputs ${files})
  endforeach()

  # The build reruns the step when an input changes, not when one goes away;
  # the list of inputs changes then, so the step depends on it as well.
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  set(input_list "${CMAKE_CURRENT_BINARY_DIR}/${target}.inputs")
  string(JOIN "\n" input_text ${roots} "" ${inputs})
  file(WRITE "${input_list}.new" "${input_text}\n")
  file(COPY_FILE "${input_list}.new" "${input_list}" ONLY_IF_DIFFERENT)
  file(REMOVE "${input_list}.new")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND tindrel-embed "${output}" ${roots}
    DEPENDS tindrel-embed ${inputs} "${input_list}"
    COMMENT "Embedding ${target}"
    VERBATIM)
  add_library(${target} STATIC "${output}")
endfunction()
