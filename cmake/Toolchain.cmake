# Compiler launcher and linker choices that only speed the build up.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Relative paths and no working-directory hash let a fresh clone in another
    # folder hit the same cache entries. JUCE's core reads __DATE__ and
    # __TIME__ for Time::getCompilationDate, which the synth never shows;
    # without the sloppiness that module would be compiled afresh every time.
    set(CMAKE_C_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros
        ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
    find_program(LLD_PROGRAM ld.lld)
    if(LLD_PROGRAM)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# Portable release code at -O2 (the voice engine adds loop peeling, see
# voice/CMakeLists.txt): no fast-math (it would drop the non-finite checks)
# and no -march=native (binaries must run on any x86-64 machine).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
    string(REPLACE "-O3" "-O2" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
endif()

# JUCE's recommended configuration flags append -O3 to every Release file,
# after the level above; with GCC and Clang the build type's flags are all
# that is wanted, so they are taken only from MSVC-style compilers.
add_library(plimosynth_config_flags INTERFACE)
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    target_link_libraries(plimosynth_config_flags INTERFACE juce::juce_recommended_config_flags)
endif()

# Debian's hardening for the programs and plugins that are shipped: checked
# buffer functions, and a relocation table bound at load and then read-only.
# None of it touches the arithmetic of the sound.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT PLIMOSYNTH_SANITIZE)
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo>:-U_FORTIFY_SOURCE>
                        $<$<CONFIG:Release,RelWithDebInfo>:-D_FORTIFY_SOURCE=2>)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Hidden symbols cannot be interposed, so the compiler may inline across the
# synth's own code even in the position-independent plugin builds.
function(plimosynth_hide_symbols target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
endfunction()
