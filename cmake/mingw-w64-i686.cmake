# Cross build for 32-bit Windows with mingw-w64; programs and tests run under Wine's 32-bit side.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
