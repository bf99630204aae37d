# Checks the shape of src/ against the source lists of its libraries:
#   cmake -DNORVANE_SOURCE_DIR=<the src folder> -P check_source_layers.cmake
#
# - every .h and .cpp under src/ (the plugin modules in src/plugins/<name>/ aside, which
#   have lists of their own) is in exactly one of the lists, and every listed file exists;
# - an include names its file by its path from src/ ("services/row.h"), and never reaches
#   a library above the includer's own: the foundation includes only itself, the ERP core
#   the foundation, the POS core both, the UI all three, the executable's start-up side
#   (startup_sources.cmake) everything;
# - inside each library, no two folders include each other: a folder's units build on
#   those of the folders below it, never the other way as well.
#
cmake_minimum_required(VERSION 3.25)

# Known pairs of folders that include each other, with the reason they stay:
# - NorvaneException (services/) gives its message in the interface language through
#   NorvaneErrorText, which reads the error tables beside the other text tables in
#   pos/services/texts/, and those read the build settings, the log and FormatException of
#   services/; the exception (and WriteOutcome, which reads it) stays where its many
#   callers, the application object among them, include it.
set(allowed_pairs
    "foundation+pos/services/texts+services")

if(NOT NORVANE_SOURCE_DIR)
    message(FATAL_ERROR "Give the src folder as -DNORVANE_SOURCE_DIR=...")
endif()
set(src ${NORVANE_SOURCE_DIR})

set(libraries foundation erp_core pos_core ui startup)
set(problems "")
macro(problem text)
    list(APPEND problems "${text}")
endmacro()

# Which library each file belongs to, and each library's rank (a library may include those
# of its rank and below).
set(rank 0)
foreach(library IN LISTS libraries)
    string(TOUPPER ${library} upper)
    include(${src}/${library}_sources.cmake)
    foreach(path IN LISTS NORVANE_${upper}_SOURCES)
        if(DEFINED library_of_${path})
            problem("${path} is in the lists of ${library_of_${path}} and ${library}")
        endif()
        set(library_of_${path} ${library})
        if(NOT EXISTS ${src}/${path})
            problem("${path} is in the list of ${library} but there is no such file")
        endif()
    endforeach()
    set(rank_of_${library} ${rank})
    math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE present RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
list(FILTER present EXCLUDE REGEX "^plugins/[^/]+/")
list(SORT present)
foreach(path IN LISTS present)
    if(NOT DEFINED library_of_${path})
        problem("${path} is in no list: add it to the *_sources.cmake of its library")
    endif()
endforeach()

# The includes, and the folders that each library's folders include.
set(edges "")
foreach(path IN LISTS present)
    if(NOT DEFINED library_of_${path})
        continue()
    endif()
    set(library ${library_of_${path}})
    get_filename_component(folder ${path} DIRECTORY)
    file(STRINGS ${src}/${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        if(NOT DEFINED library_of_${included})
            if(EXISTS ${src}/${included})
                problem("${path} includes ${included}, which is in no library")
            elseif(folder AND EXISTS ${src}/${folder}/${included})
                problem("${path} includes \"${included}\": name it by its path from src/")
            endif()
            # Anything else is generated (moc output, the build settings).
            continue()
        endif()
        set(target ${library_of_${included}})
        if(rank_of_${target} GREATER rank_of_${library})
            problem("${path} (${library}) includes ${included} (${target}), a library above its own")
            continue()
        endif()
        get_filename_component(included_folder ${included} DIRECTORY)
        if(target STREQUAL library AND NOT folder STREQUAL included_folder)
            set(edge "${library}+${folder}+${included_folder}")
            if(NOT DEFINED first_of_${edge})
                set(first_of_${edge} "${path} includes ${included}")
                list(APPEND edges ${edge})
            endif()
        endif()
    endforeach()
endforeach()

foreach(edge IN LISTS edges)
    string(REPLACE "+" ";" parts ${edge})
    list(GET parts 0 library)
    list(GET parts 1 from)
    list(GET parts 2 to)
    if(NOT from STRLESS to)
        continue()  # each pair once
    endif()
    set(back "${library}+${to}+${from}")
    if(DEFINED first_of_${back} AND NOT edge IN_LIST allowed_pairs)
        problem("In ${library}, ${from}/ and ${to}/ include each other: ${first_of_${edge}}, and ${first_of_${back}}")
    endif()
endforeach()

list(LENGTH present files)
if(problems)
    list(LENGTH problems count)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${count} problem(s) in the shape of src/:\n  ${text}")
endif()
message(STATUS "${files} files under src/ in their libraries; no include against the layers")
