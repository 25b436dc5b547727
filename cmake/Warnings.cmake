# Every target of the project compiles warning-free under -Wall -Wextra. The base library
# passes these on to everything built on it; the two stand-alone programs link them too.
# Warnings are errors where CMAKE_COMPILE_WARNING_AS_ERROR says so (the presets do).
add_library(corvelle_warnings INTERFACE)
target_compile_options(corvelle_warnings INTERFACE -Wall -Wextra)
