# Run by ctest: cmake -DPROGRAM=<executable> -DFORBIDDEN=<regex> -P checkneeded.cmake
# Fails when the executable names a library matching FORBIDDEN among the
# shared objects it needs at start: what a plain start never uses is loaded
# as a module when first needed instead.
cmake_minimum_required(VERSION 3.25)

find_program(READELF readelf REQUIRED)
execute_process(COMMAND "${READELF}" -d "${PROGRAM}" OUTPUT_VARIABLE dynamic
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]\n]*\\]" needed "${dynamic}")
if(NOT needed)
    message(FATAL_ERROR "${PROGRAM} needs no shared library: not the program")
endif()
set(bad "")
foreach(entry IN LISTS needed)
    if(entry MATCHES "${FORBIDDEN}")
        list(APPEND bad "${entry}")
    endif()
endforeach()
if(bad)
    list(JOIN bad "\n  " bad)
    message(FATAL_ERROR "${PROGRAM} links at start:\n  ${bad}")
endif()
list(LENGTH needed count)
message(STATUS "${count} shared objects at start, none matching ${FORBIDDEN}")
