# Shared build rules: flags that keep float results identical between builds, and the
# helpers every folder's CMakeLists.txt uses.

# Compiler cache when the machine has one: repeated builds of unchanged sources (other presets, other checkouts)
# come from the cache instead of the compiler.
find_program(KORVELD_CCACHE ccache)
if(KORVELD_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${KORVELD_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVELD_CCACHE})
endif()

# Links of the sanitizer and debug test executables take a gigabyte or more each: no more of them at once than
# the machine's memory holds (about 3 GB a link), whatever the build's job count.
cmake_host_system_information(RESULT KORVELD_MEMORY_MB QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR KORVELD_LINK_JOBS "${KORVELD_MEMORY_MB} / 3072")
if(KORVELD_LINK_JOBS LESS 1)
    set(KORVELD_LINK_JOBS 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS korveld_link=${KORVELD_LINK_JOBS})
set(CMAKE_JOB_POOL_LINK korveld_link)

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3 REQUIRED)
find_package(simdjson 3 REQUIRED)
if(KORVELD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(KORVELD_BENCH)
    find_package(benchmark REQUIRED)
endif()

# Replays re-simulate bit for bit only if every build rounds floats the same way:
# no contraction into FMA, no fast-math, SSE2 arithmetic (the x86-64 default).
set(KORVELD_FLAGS -ffp-contract=off -fno-fast-math -Wall -Wextra -Wpedantic -Wshadow)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    list(APPEND KORVELD_FLAGS -msse2 -mfpmath=sse)
endif()
if(KORVELD_WERROR)
    list(APPEND KORVELD_FLAGS -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # g++ 12's flow-based warnings fire falsely inside the standard library at -O2 (optional strings, range
        # inserts into empty vectors); they stay warnings, not errors.
        list(APPEND KORVELD_FLAGS -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow)
    endif()
endif()
# clang's function-type check puts data before each function that coroutine splitting cannot place (clang 14:
# "Cannot represent a difference across sections"); the rest of UBSan stays on.
set(KORVELD_UBSAN_EXTRA)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(KORVELD_UBSAN_EXTRA -fno-sanitize=function)
endif()
# Contract checks (KV_ASSERT) are on in debug and sanitizer builds.
add_compile_definitions($<$<OR:$<CONFIG:Debug>,$<BOOL:${KORVELD_SANITIZE}>>:KORVELD_ASSERTS=1>)
# Objects and executables carry their debug information compressed, and static libraries are thin archives that
# name their objects instead of copying them: a build tree holds dozens of test and benchmark programs that each
# link most of the engine, and otherwise a sanitizer tree alone takes well over ten gigabytes.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_compile_options(-gz=zlib)
    add_link_options(-Wl,--compress-debug-sections=zlib)
    foreach(lang C CXX)
        set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
        set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
    endforeach()
endif()
# Sanitizer builds link the project's libraries as shared objects: every instrumented program would otherwise
# carry its own copy of the whole instrumented engine, a few hundred megabytes each.
if(KORVELD_SANITIZE)
    set(KORVELD_LIBRARY_KIND SHARED)
else()
    set(KORVELD_LIBRARY_KIND STATIC)
endif()
if(KORVELD_SANITIZE)
    # Line tables are all a sanitizer report needs; full debug information would triple the instrumented tree.
    add_compile_options(-g1 -fsanitize=address,undefined ${KORVELD_UBSAN_EXTRA} -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined ${KORVELD_UBSAN_EXTRA})
endif()
if(KORVELD_FUZZ)
    # Any fault UBSan sees stops the run, so the fuzzer reports it as a crash with its input.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined ${KORVELD_UBSAN_EXTRA} -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined ${KORVELD_UBSAN_EXTRA})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/IncludeCheck.cmake)

# Where the content builder writes the bundles and built-in resources of this build (content/CMakeLists.txt).
set(KORVELD_CONTENT_DIR ${CMAKE_BINARY_DIR}/content)

# korveld_library(<name> [DEPS libs...] [PRIVATE_DEPS libs...])
# One library (static; shared in sanitizer builds) from the .cpp files of the current folder (not its subfolders).
# Headers are included from the repository root: #include "engine/math/Vector3.h".
function(korveld_library name)
    cmake_parse_arguments(K "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(srcs)
        add_library(${name} ${KORVELD_LIBRARY_KIND} ${srcs})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_compile_options(${name} PRIVATE ${KORVELD_FLAGS})
        target_link_libraries(${name} PUBLIC ${K_DEPS} PRIVATE ${K_PRIVATE_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${K_DEPS})
    endif()
    korveld_register_target(${name} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# korveld_test(<name> [DEPS libs...]): one GoogleTest executable from the folder's .cpp files,
# registered with ctest. Tests find the build's artifact folder in KORVELD_ARTIFACT_DIR
# and the repository in KORVELD_SOURCE_DIR.
function(korveld_test name)
    cmake_parse_arguments(K "" "SHARDS;TIMEOUT" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT srcs)
        message(STATUS "korveld_test(${name}): no test sources yet, skipped")
        return()
    endif()
    add_executable(${name} ${srcs})
    target_compile_options(${name} PRIVATE ${KORVELD_FLAGS})
    target_compile_definitions(${name} PRIVATE
        KORVELD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KORVELD_ARTIFACT_DIR="${PROJECT_BINARY_DIR}/artifacts")
    target_link_libraries(${name} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    korveld_register_target(${name} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT K_TIMEOUT)
        set(K_TIMEOUT 600)
    endif()
    set(env "KORVELD_ARTIFACT_DIR=${PROJECT_BINARY_DIR}/artifacts")
    if(K_SHARDS AND K_SHARDS GREATER 1)
        # A long suite runs as several processes, each with its share of the tests (googletest's sharding), so
        # ctest spreads it over the machine's cores; every shard is its own test, named <name>_<index>.
        math(EXPR last "${K_SHARDS} - 1")
        foreach(index RANGE ${last})
            add_test(NAME ${name}_${index} COMMAND ${name} --gtest_brief=1)
            set_tests_properties(${name}_${index} PROPERTIES TIMEOUT ${K_TIMEOUT}
                ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${K_SHARDS};GTEST_SHARD_INDEX=${index}")
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${K_TIMEOUT} ENVIRONMENT "${env}")
    endif()
endfunction()

# korveld_bench(<name> [DEPS libs...]): one Google Benchmark executable from the folder's .cpp files.
function(korveld_bench name)
    cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_compile_options(${name} PRIVATE ${KORVELD_FLAGS})
    target_compile_definitions(${name} PRIVATE KORVELD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE ${K_DEPS} benchmark::benchmark benchmark::benchmark_main)
    korveld_register_target(${name} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# korveld_fuzzer(<name> SOURCES files... [DEPS libs...]): a libFuzzer target (fuzz preset only).
function(korveld_fuzzer name)
    cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${K_SOURCES})
    target_compile_options(${name} PRIVATE ${KORVELD_FLAGS})
    target_link_libraries(${name} PRIVATE ${K_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # "fuzzers" builds every fuzz target and only what they need (scripts/fuzz.sh).
    if(NOT TARGET fuzzers)
        add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${name})
endfunction()
