# Native builds of the portable core and its tests run under AddressSanitizer and UBSan.
option(CORVELLE_SANITIZE "Build native code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CORVELLE_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
