# kr_write_module_graph(<file>)
#
# Writes the modules as configured, one line each in the order of their
# add_subdirectory: "<module>|<KR modules it links directly>|<its targets that
# reach Qt Widgets or KRUI>|<the outside libraries it links directly, by the
# names docs/architecture.md gives them>". The module's target is the library named as its
# folder or, for the application's folder, its executables; its tests are
# <module>_tests. Build.ArchitectureTableMatchesModules compares the file with
# the module table of docs/architecture.md (cmake/CheckModuleTable.cmake).
# Call it after the last module's add_subdirectory.

# The names the architecture table gives the outside libraries: a regular
# expression that a linked target or library file matches, ";", the name. A
# library that none matches is written as "?<what is linked>", which the
# check reports, so that a new library is named here and in the table.
set(_kr_outside_names
    "^Qt6::Core$;Qt Core"
    "^Qt6::Concurrent$;Qt Concurrent"
    "^Qt6::Gui$;Qt Gui"
    "^Qt6::Widgets$;Qt Widgets"
    "^Qt6::Network$;Qt Network"
    "^Qt6::Multimedia$;Qt Multimedia"
    "^Qt6::Svg$;Qt Svg"
    "^Qt6::DBus$;Qt DBus"
    "^QCoro6::Core$;QCoro"
    "^ICU::(uc|i18n)$;ICU"
    "^nlohmann_json::nlohmann_json$;nlohmann-json"
    "^Threads::Threads$;Threads"
    "^SQLite::SQLite3$;SQLite"
    "^PkgConfig::KRAUDIO_FFMPEG$;FFmpeg"
    "^PkgConfig::KRAUDIO_SOXR$;soxr"
    "^PkgConfig::KRAUDIO_PULSE$;PulseAudio"
    "^PkgConfig::KRAUDIO_WEBRTC$;WebRTC audio processing"
    "^PkgConfig::PCRE2$;PCRE2"
    "openblas;OpenBLAS"
    "^ZLIB::ZLIB$;zlib"
    "cld2;CLD2"
    "^PkgConfig::SODIUM$;libsodium"
    "^PkgConfig::MD4C$;md4c"
    "^PkgConfig::QPDF$;qpdf"
    "^PkgConfig::KRUI_GIO$;GIO"
    "^PkgConfig::KRUI_XCB$;xcb")

# The table's name of an outside library `lib`, or "?lib" when it has none.
# The list holds each entry as two items, the expression and the name.
function(_kr_outside_name lib result_var)
    set(name "?${lib}")
    list(LENGTH _kr_outside_names count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET _kr_outside_names ${i} pattern)
        list(GET _kr_outside_names ${j} named)
        if(lib MATCHES "${pattern}")
            set(name "${named}")
            break()
        endif()
    endforeach()
    set(${result_var} "${name}" PARENT_SCOPE)
endfunction()

# The first of `forbidden` that a target links, directly or through the
# targets it links; empty when none.
function(_kr_reaches target forbidden result_var)
    set(visited "")
    set(stack ${target})
    set(found "")
    while(stack)
        list(POP_BACK stack t)
        if(t IN_LIST visited)
            continue()
        endif()
        list(APPEND visited ${t})
        if(t IN_LIST forbidden)
            set(found ${t})
            break()
        endif()
        if(NOT TARGET ${t})
            continue()
        endif()
        get_target_property(aliased ${t} ALIASED_TARGET)
        if(aliased)
            list(APPEND stack ${aliased})
            continue()
        endif()
        _kr_linked(${t} linked)
        list(APPEND stack ${linked})
    endwhile()
    set(${result_var} "${found}" PARENT_SCOPE)
endfunction()

# The targets and libraries `target` links, privately or not, without
# generator-expression wrappers.
function(_kr_linked target result_var)
    set(out "")
    get_target_property(type ${target} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
        get_target_property(libs ${target} ${property})
        if(NOT libs)
            continue()
        endif()
        foreach(lib IN LISTS libs)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
            # Directory scopes (::@...) and other generator expressions name no target.
            if(lib STREQUAL "" OR lib MATCHES "^::@" OR lib MATCHES "^\\$<")
                continue()
            endif()
            list(APPEND out ${lib})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES out)
    set(${result_var} "${out}" PARENT_SCOPE)
endfunction()

function(kr_write_module_graph file)
    get_property(dirs DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
    set(modules "")
    set(module_dirs "")
    foreach(dir IN LISTS dirs)
        cmake_path(GET dir PARENT_PATH parent)
        if(parent STREQUAL "${PROJECT_SOURCE_DIR}/src")
            cmake_path(GET dir FILENAME name)
            list(APPEND modules ${name})
            list(APPEND module_dirs ${dir})
        endif()
    endforeach()

    set(lines "")
    foreach(name dir IN ZIP_LISTS modules module_dirs)
        set(targets "")
        if(TARGET ${name})
            set(targets ${name})
        else()
            get_property(defined DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
            foreach(t IN LISTS defined)
                get_target_property(type ${t} TYPE)
                if(type STREQUAL "EXECUTABLE")
                    list(APPEND targets ${t})
                endif()
            endforeach()
        endif()

        set(depends "")
        set(outside "")
        foreach(t IN LISTS targets)
            _kr_linked(${t} linked)
            foreach(lib IN LISTS linked)
                if(lib IN_LIST modules)
                    if(NOT lib STREQUAL name)
                        list(APPEND depends ${lib})
                    endif()
                elseif(TARGET ${lib})
                    # The module's own resource targets belong to the
                    # project; outside libraries are imported.
                    get_target_property(imported ${lib} IMPORTED)
                    if(imported)
                        _kr_outside_name("${lib}" named)
                        list(APPEND outside "${named}")
                    endif()
                else()
                    _kr_outside_name("${lib}" named)
                    list(APPEND outside "${named}")
                endif()
            endforeach()
        endforeach()
        list(REMOVE_DUPLICATES depends)
        list(REMOVE_DUPLICATES outside)

        # Only the interface module and the application may reach the widgets.
        set(reaching "")
        if(NOT name STREQUAL "KRUI" AND NOT name STREQUAL "Kestrel_Room")
            set(checked ${targets})
            if(TARGET ${name}_tests)
                list(APPEND checked ${name}_tests)
            endif()
            foreach(t IN LISTS checked)
                _kr_reaches(${t} "Qt6::Widgets;Qt::Widgets;KRUI" found)
                if(found)
                    list(APPEND reaching "${t}->${found}")
                endif()
            endforeach()
        endif()

        string(REPLACE ";" " " depends "${depends}")
        string(REPLACE ";" " " reaching "${reaching}")
        # Names hold spaces ("Qt Core"): a comma separates them.
        string(REPLACE ";" "," outside "${outside}")
        string(APPEND lines "${name}|${depends}|${reaching}|${outside}\n")
    endforeach()
    file(WRITE ${file} "${lines}")
endfunction()
