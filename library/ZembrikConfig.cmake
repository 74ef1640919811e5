# Zembrik::zembrik (the shared library) and Zembrik::zembrik_static, with zembrik.h.
include("${CMAKE_CURRENT_LIST_DIR}/ZembrikTargets.cmake")
