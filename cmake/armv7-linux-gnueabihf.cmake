# Cross build for a 32-bit ARMv7 device with Debian's gcc for arm-linux-gnueabihf, run
# here under qemu-arm-static. How it links and logs is CMakeLists.txt's to decide.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# The hard-float ABI of this toolchain needs the FPU named next to the bare armv7-a.
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mthumb")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
