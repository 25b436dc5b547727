# Every target of the project compiles warning-free under -Wall -Wextra.
option(CORVELLE_WERROR "Treat warnings as errors" OFF)

function(corvelle_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(CORVELLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
