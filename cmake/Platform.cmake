# Source files ending in _win32.cpp build only for Windows, those ending in _native.cpp only
# for the native (Linux) build: the two halves of each seam between the core and Win32.
# Further arguments name subfolders whose sources belong to the same target.
function(corvelle_glob_sources out)
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS ARGN)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB all CONFIGURE_DEPENDS ${patterns})
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_native\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
