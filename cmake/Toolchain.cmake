# Compiler launcher, linker and flags shared by every target of ours.

find_program(ZARN_CCACHE ccache)
if(ZARN_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZARN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZARN_CCACHE})
endif()

find_program(ZARN_MOLD mold)
if(ZARN_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Same input, same output: no fused multiply-add that would change float results between builds.
add_compile_options(-ffp-contract=off)

# Our own code only; third-party sources get their flags where they are built.
# Clang (the fuzzing build) has no warning for local shadowing alone, and mangles some templates of the
# g++-built fmt library differently: it takes fmt from its headers instead.
set(ZARN_WARNINGS -Wall -Wextra -Wpedantic)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZARN_WARNINGS -Wshadow=local)
else()
  add_compile_definitions(FMT_HEADER_ONLY)
endif()
list(APPEND ZARN_WARNINGS -Wnon-virtual-dtor -Wcast-qual -Wno-missing-field-initializers -Werror)

set(ZARN_SANITIZER "" CACHE STRING "address,undefined or thread")
if(ZARN_SANITIZER)
  add_compile_options(-fsanitize=${ZARN_SANITIZER} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZARN_SANITIZER})
endif()
