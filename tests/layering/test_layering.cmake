# Fails when a file of utils/idftools includes an internal header of a module it is not part
# of. The build's include paths keep tests and other targets out; this keeps out the sources
# that share the folder.
#
# Nor may the public include path hold one.
#
# usage: cmake -DIDF_SRC=<source folder> -DIDF_PUBLIC_INCLUDE=<public include folder>
#              -DIDF_LAYERING=<data file> -P test_layering.cmake
# The data file sets IDF_MODULES and, per module, IDF_MODULE_FILES_<m> and IDF_MODULE_INTERNAL_<m>.
cmake_minimum_required(VERSION 3.16)
include(${IDF_LAYERING})

file(GLOB files ${IDF_SRC}/*.h ${IDF_SRC}/*.cpp)
set(faults "")
foreach(m IN LISTS IDF_MODULES)
    foreach(internal IN LISTS IDF_MODULE_INTERNAL_${m})
        get_filename_component(name ${internal} NAME)
        string(REPLACE "." "\\." name_re ${name})
        if(EXISTS ${IDF_PUBLIC_INCLUDE}/${name})
            list(APPEND faults "${name}, internal to ${m}, is on the public include path")
        endif()
        foreach(f IN LISTS files)
            if(f IN_LIST IDF_MODULE_FILES_${m})
                continue()
            endif()
            file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${name_re}[\">]")
            if(hits)
                get_filename_component(f_name ${f} NAME)
                list(APPEND faults "${f_name} includes ${name}, internal to ${m}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "internal headers used outside their module:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "ok: no file outside a module includes its internal headers (${count} files)")
