# Cross build for 64-bit ARM Linux with Debian's aarch64 g++, against the
# arm64 development files that scripts/arm64-sysroot puts in a sysroot, and
# run under qemu-aarch64 (tests, test discovery, build-time tools).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The toolchain file is read again for every compile check, where only the
# variables listed below are passed on.
if(NOT PLIMOSYNTH_ARM64_SYSROOT)
    get_filename_component(PLIMOSYNTH_ARM64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../../build/arm64-sysroot" ABSOLUTE)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLIMOSYNTH_ARM64_SYSROOT)

# The compiler's own C and C++ libraries come first; the sysroot gives the
# rest, and at run time all of it.
set(CMAKE_SYSROOT ${PLIMOSYNTH_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${PLIMOSYNTH_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading only the sysroot's .pc files.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PLIMOSYNTH_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${PLIMOSYNTH_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${PLIMOSYNTH_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${PLIMOSYNTH_ARM64_SYSROOT})
