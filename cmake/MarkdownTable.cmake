# kr_markdown_table_rows(<out> <doc> <header>): the body rows of the first
# table of the Markdown file <doc> whose header line matches the regular
# expression <header>, in the list <out>; rows of dashes (the separator) are
# left out, and the table ends at the first line that does not start with
# "|". <out>_FOUND is TRUE when such a header stands in <doc>. For the checks
# that compare a table of docs/architecture.md with the build, so that each
# reads it the same way.
function(kr_markdown_table_rows out doc header)
    file(STRINGS "${doc}" lines)
    set(found FALSE)
    set(rows "")
    foreach(line IN LISTS lines)
        if(NOT found)
            if(line MATCHES "${header}")
                set(found TRUE)
            endif()
            continue()
        endif()
        if(NOT line MATCHES "^\\|")
            break()
        endif()
        if(line MATCHES "^\\|[- |]*$")
            continue()
        endif()
        # A ";" in a row is text, not a parting of the list.
        string(REPLACE ";" "\\;" line "${line}")
        list(APPEND rows "${line}")
    endforeach()
    set(${out} "${rows}" PARENT_SCOPE)
    set(${out}_FOUND ${found} PARENT_SCOPE)
endfunction()
