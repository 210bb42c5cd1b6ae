# Cross build for the board: 32-bit ARM, hard float (Debian's arm-linux-gnueabihf
# cross compilers, with the libraries from its armhf -dev packages beside the native ones).
# Programs the build runs (the font and resource tools, the test listing) and the tests
# run under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TAVRO_TRIPLE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER ${TAVRO_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TAVRO_TRIPLE}-g++)
# Everything is built by this one compiler: its notes on the argument passing that changed
# in GCC 7.1 concern mixing with older code only.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
# The wrapper reads only the armhf .pc files.
set(PKG_CONFIG_EXECUTABLE ${TAVRO_TRIPLE}-pkg-config CACHE FILEPATH "pkg-config for armhf")

# Multiarch: the armhf libraries live under /usr/lib/arm-linux-gnueabihf of this system.
set(CMAKE_LIBRARY_ARCHITECTURE ${TAVRO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${TAVRO_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs load the armhf libraries and their loader (/lib/ld-linux-armhf.so.3) where
# multiarch put them. No -L /usr/arm-linux-gnueabihf: that loader is the cross toolchain's
# glibc, which need not be the same release as the multiarch libc.so.6 it would then load,
# and a mismatched pair crashes in pthread_create.
find_program(TAVRO_QEMU_ARM qemu-arm-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRO_QEMU_ARM})
