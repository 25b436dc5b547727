# The BINARY resources of a Windows resource script, each line of the form
#   <integer id or NAME> BINARY "file"
# as two lists of one length: the names as written and the files with full paths (relative
# to the script). CMake runs again when the script changes.
function(corvelle_binary_resources rc_file out_names out_files)
  get_filename_component(rc_dir ${rc_file} DIRECTORY)
  set(pattern "^[ \t]*([A-Za-z0-9_]+)[ \t]+BINARY[ \t]+\"([^\"]+)\"")
  file(STRINGS ${rc_file} rc_lines REGEX "${pattern}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rc_file})
  set(names "")
  set(files "")
  foreach(line IN LISTS rc_lines)
    string(REGEX MATCH "${pattern}" _ "${line}")
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND files ${rc_dir}/${CMAKE_MATCH_2})
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_files} ${files} PARENT_SCOPE)
endfunction()

# windres itself reads the files that a resource script names (its BINARY pictures, the
# manifest and the icon beside it): CMake does not see them. Each directory whose targets
# compile the script calls this, so that a change of any of them remakes the resources.
function(corvelle_resource_script_depends rc_file)
  corvelle_binary_resources(${rc_file} names files)
  get_filename_component(rc_dir ${rc_file} DIRECTORY)
  file(GLOB others CONFIGURE_DEPENDS ${rc_dir}/*.manifest ${rc_dir}/*.ico)
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${files};${others}")
endfunction()
