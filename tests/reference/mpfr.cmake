# MPFR and GMP (libmpfr-dev, libgmp-dev), for the reference of the differential tests. Looked for
# in native builds only: the reference runs where it is built. Sets ZEMBRIK_MPFR_FOUND.
set(ZEMBRIK_MPFR_FOUND FALSE)
if(NOT CMAKE_CROSSCOMPILING)
    find_path(MPFR_INCLUDE_DIR mpfr.h)
    find_path(GMP_INCLUDE_DIR gmp.h)
    find_library(MPFR_LIBRARY mpfr)
    find_library(GMP_LIBRARY gmp)
    if(MPFR_INCLUDE_DIR AND GMP_INCLUDE_DIR AND MPFR_LIBRARY AND GMP_LIBRARY)
        set(ZEMBRIK_MPFR_FOUND TRUE)
    endif()
endif()
