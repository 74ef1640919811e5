# Cross build of the core and the batch line rules into one WebAssembly module, from Debian's
# clang-19, lld-19, wasi-libc and libc++-19-dev-wasm32. The module is a reactor without a start
# function: its callers are the page and the npm package, never a WASI runtime.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# A test program for the compiler would need a start function and WASI imports.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The wasm preset builds the core's 128-bit arithmetic from 64-bit operations
# (ZEMBRIK_PORTABLE_U128): wasm32 has no 64 × 64 → 128 multiplication, and the compiler's
# __int128 product is a call of a 128 × 128 routine, about a tenth slower over a batch.
# Nothing here throws; without exceptions the module needs no unwinding support. The core, the
# line rules and the exports are optimized as one program (full link-time optimization, whose
# inlining across the files answers a batch about a tenth faster than the thin kind that CMake's
# own switch chooses), so the libraries are archives of bitcode, made by LLVM's archiver. Copies
# and fills are the instructions of bulk memory (in every current browser and Node.js from 12),
# not the C library's memcpy and memset, 1.6 KB of the module.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti -flto -mbulk-memory")
set(CMAKE_AR llvm-ar-19)
set(CMAKE_RANLIB llvm-ranlib-19)
# Only sections that reach an exported function are kept, and no names or debug sections: the
# module is as small as its code and the same from every checkout.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-flto -nostartfiles -Wl,--no-entry -Wl,--strip-all -Wl,--gc-sections")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
