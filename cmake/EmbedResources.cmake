# Embeds the BINARY resources of a Windows resource script into a native static library, so
# that native builds read the very files the executable carries. Each resource becomes one
# entry of a table that base/ResourceStream_native.cpp searches.
include(ResourceScript)

function(corvelle_embed_resources target rc_file)
  corvelle_binary_resources(${rc_file} names files)

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(asm "")
  set(table "")
  set(depends "")
  set(decls "")
  set(index 0)
  foreach(name file IN ZIP_LISTS names files)
    list(APPEND depends ${file})
    string(APPEND asm
      "  .section .rodata.corvelle_res_${index},\"a\"\n"
      "  .balign 16\n"
      "  .global corvelle_res_${index}_begin\ncorvelle_res_${index}_begin:\n"
      "  .incbin \"${file}\"\n"
      "  .global corvelle_res_${index}_end\ncorvelle_res_${index}_end:\n")
    string(APPEND table "  {\"${name}\", corvelle_res_${index}_begin, corvelle_res_${index}_end},\n")
    string(APPEND decls "extern const unsigned char corvelle_res_${index}_begin[], corvelle_res_${index}_end[];\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND asm "  .section .note.GNU-stack,\"\",@progbits\n")

  file(WRITE ${out_dir}/resources.S.in "${asm}")
  file(WRITE ${out_dir}/resources_table.cpp.in
    "// Generated from ${rc_file}.\n#include \"base/EmbeddedResources.h\"\n\n"
    "extern \"C\" {\n${decls}}\n\nnamespace corvelle {\n"
    "const TEmbeddedResource kEmbeddedResources[] = {\n${table}  {nullptr, nullptr, nullptr},\n};\n"
    "}  // namespace corvelle\n")
  configure_file(${out_dir}/resources.S.in ${out_dir}/resources.S COPYONLY)
  configure_file(${out_dir}/resources_table.cpp.in ${out_dir}/resources_table.cpp COPYONLY)
  set_source_files_properties(${out_dir}/resources.S PROPERTIES OBJECT_DEPENDS "${depends}")

  add_library(${target} STATIC ${out_dir}/resources.S ${out_dir}/resources_table.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
