# Run by ctest: cmake -DLINKS=<file> -DFORBIDDEN=<regex> -P checklayer.cmake
# LINKS lists everything a library links, directly or through what it links,
# one item a line, as the configure step found it (tessarin_write_link_closure
# in tests/CMakeLists.txt). Fails when an item matches FORBIDDEN.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${LINKS}")
    message(FATAL_ERROR "no link list at ${LINKS}; configure the build again")
endif()
file(STRINGS "${LINKS}" items)
# An empty or Qt-less list means the walk found nothing, not that all is well.
if(NOT "Qt6::Core" IN_LIST items)
    message(FATAL_ERROR "${LINKS} does not list Qt6::Core; the link walk is broken")
endif()
set(bad "")
foreach(item IN LISTS items)
    if(item MATCHES "${FORBIDDEN}")
        list(APPEND bad "${item}")
    endif()
endforeach()
if(bad)
    list(JOIN bad ", " bad)
    message(FATAL_ERROR "links what its layer must not: ${bad}")
endif()
list(LENGTH items count)
message(STATUS "${count} linked items, none matching ${FORBIDDEN}")
