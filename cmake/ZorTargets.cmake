# Helpers shared by every folder: warnings, sanitizers, and the client's link group.

function(zor_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ZOR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

if(ZOR_FUZZ)
    # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(ZOR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# zor_compile_only(target [NOT_RUN_SANITIZED]): in the fuzz build the tests and benchmarks
# are only compiled, as the check that they build with clang. Nothing runs them there, so
# they skip the instrumentation, the optimiser and the debug information: most of that
# build's time. NOT_RUN_SANITIZED: nothing runs the target in the sanitizer build either.
function(zor_compile_only target)
    if(ZOR_FUZZ OR (ZOR_SANITIZE AND "NOT_RUN_SANITIZED" IN_LIST ARGN))
        target_compile_options(${target} PRIVATE -fno-sanitize=all -O0 -g0)
    endif()
endfunction()

# mold links the large sanitized programs in seconds where the default linker takes most of
# a minute each; it is used when installed (the install script installs it).
find_program(ZOR_MOLD ld.mold)
if(ZOR_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# CI's Release and clang fuzz builds are unity builds (CMAKE_UNITY_BUILD): a file's own
# helpers, in its anonymous namespace, need names unique within its target.

# zor_library(name SOURCES ... [DEPS ...]) builds a static library of our own code.
function(zor_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    zor_warnings(${name})
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# The client's subsystem libraries reach each other through global manager pointers, so
# they link as one group that the linker rescans.
set(ZOR_CLIENT_LIBS zor_system zor_2dcontrol zor_sound zor_note zor_character zor_data
    zor_state zor_ui)

function(zor_link_client target)
    string(REPLACE ";" "," libs "${ZOR_CLIENT_LIBS}")
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
endfunction()
