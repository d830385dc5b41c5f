# Clang compiling for the MSVC ABI (x86_64-pc-windows-msvc) and linking with
# lld-link, as a host of Microsoft's toolchain is built, but with neither a C
# runtime nor the Windows SDK's libraries: the probes only compile, and no
# system library is linked by default. Give the compiler with
# -DCMAKE_C_COMPILER=<clang>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No system library: none is installed")
