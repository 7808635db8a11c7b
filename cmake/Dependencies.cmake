# Libraries from the system. Installed by scripts/deps.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(TOMLPP REQUIRED tomlplusplus)
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)

# toml++ from its headers: only settings read it, and every start of the program (a hook is one) would
# otherwise load and bind its shared library first.
add_library(zarn_toml INTERFACE)
target_include_directories(zarn_toml SYSTEM INTERFACE ${TOMLPP_INCLUDE_DIRS})
target_compile_definitions(zarn_toml INTERFACE TOML_HEADER_ONLY=1)

# BLAKE3: the packaged library where there is one, else the C sources that Debian ships with the Rust crate.
find_library(ZARN_BLAKE3_LIB blake3)
find_path(ZARN_BLAKE3_INCLUDE blake3.h)
if(ZARN_BLAKE3_LIB AND ZARN_BLAKE3_INCLUDE)
  add_library(zarn_blake3 INTERFACE)
  target_link_libraries(zarn_blake3 INTERFACE ${ZARN_BLAKE3_LIB})
  target_include_directories(zarn_blake3 SYSTEM INTERFACE ${ZARN_BLAKE3_INCLUDE})
else()
  file(GLOB ZARN_BLAKE3_DIRS /usr/share/cargo/registry/blake3-*/c)
  list(SORT ZARN_BLAKE3_DIRS)
  list(POP_BACK ZARN_BLAKE3_DIRS ZARN_BLAKE3_DIR)
  if(NOT ZARN_BLAKE3_DIR)
    message(FATAL_ERROR "BLAKE3 not found: install libblake3-dev or librust-blake3-dev (scripts/deps)")
  endif()
  enable_language(ASM)
  add_library(zarn_blake3 STATIC
    ${ZARN_BLAKE3_DIR}/blake3.c ${ZARN_BLAKE3_DIR}/blake3_dispatch.c ${ZARN_BLAKE3_DIR}/blake3_portable.c
    ${ZARN_BLAKE3_DIR}/blake3_sse2_x86-64_unix.S ${ZARN_BLAKE3_DIR}/blake3_sse41_x86-64_unix.S
    ${ZARN_BLAKE3_DIR}/blake3_avx2_x86-64_unix.S ${ZARN_BLAKE3_DIR}/blake3_avx512_x86-64_unix.S)
  target_include_directories(zarn_blake3 SYSTEM PUBLIC ${ZARN_BLAKE3_DIR})
  target_compile_options(zarn_blake3 PRIVATE -w)
  set_target_properties(zarn_blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
