# Zembrik::zembrik (the shared library) and Zembrik::zembrik_static, with zembrik.h. The package
# has no components: one asked for as required is not found, and says so.
foreach(component IN LISTS Zembrik_FIND_COMPONENTS)
    if(Zembrik_FIND_REQUIRED_${component})
        set(Zembrik_FOUND FALSE)
        set(Zembrik_NOT_FOUND_MESSAGE "Zembrik has no component ${component}: its targets are Zembrik::zembrik and Zembrik::zembrik_static")
        return()
    endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/ZembrikTargets.cmake")
