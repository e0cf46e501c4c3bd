# Run by ctest (cmake -P) as Build.InterfaceAreasIncludeDownward: the areas of
# KRUI (src/KRUI/src/<area>/) stand on the floors of the table in
# docs/architecture.md whose header is "| floor | areas |". A source of an
# area includes headers of its own area or of areas on lower floors; the
# files directly in src/KRUI/src/ and the public headers (include/KRUI/)
# include no area at all, since every area may use them. An area folder the
# table does not name, or one it names twice, fails too. A failure names each
# include that points up or sideways.
#
# Variables: SOURCE_DIR (the project's sources), DOC.

cmake_policy(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/MarkdownTable.cmake)

kr_markdown_table_rows(floor_rows "${DOC}" "^\\| *floor *\\| *areas *\\|")
set(areas "")
set(problems "")
foreach(line IN LISTS floor_rows)
    if(NOT line MATCHES "^\\| *([0-9]+) *\\|([^|]*)\\| *$")
        string(APPEND problems "docs: a floor row that does not read | floor | areas |: ${line}\n")
        continue()
    endif()
    set(floor ${CMAKE_MATCH_1})
    string(REGEX MATCHALL "[a-z]+" named "${CMAKE_MATCH_2}")
    foreach(area IN LISTS named)
        if(area IN_LIST areas)
            string(APPEND problems "docs: the area ${area} stands on two floors\n")
        endif()
        list(APPEND areas ${area})
        set(floor_${area} ${floor})
    endforeach()
endforeach()
if(NOT floor_rows_FOUND)
    string(APPEND problems "docs: no table with the header | floor | areas |\n")
endif()

set(root "${SOURCE_DIR}/src/KRUI")
file(GLOB children LIST_DIRECTORIES true RELATIVE "${root}/src" "${root}/src/*")
foreach(child IN LISTS children)
    if(IS_DIRECTORY "${root}/src/${child}" AND NOT child IN_LIST areas)
        string(APPEND problems "src/KRUI/src/${child}/ is an area the floor table does not name\n")
    endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/src/*.cpp" "${root}/src/*.h"
     "${root}/include/*.h")
foreach(source IN LISTS sources)
    set(own "")
    if(source MATCHES "^src/([^/]+)/")
        set(own ${CMAKE_MATCH_1})
    endif()
    file(STRINGS "${root}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*$" "\\1" used "${line}")
        if(used STREQUAL own OR NOT used IN_LIST areas)
            continue()
        endif()
        if(own STREQUAL "")
            string(APPEND problems "src/KRUI/${source} is below every area but includes ${used}/\n")
        elseif(own IN_LIST areas AND NOT floor_${used} LESS floor_${own})
            string(APPEND problems
                   "src/KRUI/${source} (floor ${floor_${own}}) includes ${used}/ (floor ${floor_${used}})\n")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "KRUI's areas and the floor table of docs/architecture.md differ:\n"
                        "${problems}")
endif()
