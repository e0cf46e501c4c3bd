# `cmake --install` into a fresh prefix puts every part where it belongs, and
# the installed models command installs into the prefix's Models folder.
#   -DBINARY_DIR=<build tree> -DPREFIX=<empty folder to install into>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result})")
endif()
foreach(path
        bin/kestrel-room
        bin/kestrel-room-models
        share/applications/kestrel-room.desktop
        share/icons/hicolor/scalable/apps/kestrel-room.svg
        share/kestrel-room/Models
        share/kestrel-room/tools/make_tiny_whisper.py
        share/kestrel-room/translations/kestrelroom_de.qm
        share/kestrel-room/translations/kestrelroom_capture_ja.qm
        share/doc/kestrel-room/legal/en/Terms.md
        share/doc/kestrel-room/legal/en/Privacy.md
        share/doc/kestrel-room/legal/en/ThirdPartyNotices.md
        share/doc/kestrel-room/legal/de/Terms.md
        share/doc/kestrel-room/legal/licenses/Apache-2.0.txt)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "${path} is not installed")
    endif()
endforeach()
foreach(program bin/kestrel-room bin/kestrel-room-models)
    execute_process(COMMAND test -x "${PREFIX}/${program}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${program} is not executable")
    endif()
endforeach()
# The executable is installed stripped.
execute_process(COMMAND readelf -S "${PREFIX}/bin/kestrel-room" OUTPUT_VARIABLE sections
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR sections MATCHES "\\.symtab")
    message(FATAL_ERROR "bin/kestrel-room is not stripped")
endif()
# The desktop entry is one the desktops of this system accept.
find_program(KR_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${KR_DESKTOP_FILE_VALIDATE}"
                        "${PREFIX}/share/applications/kestrel-room.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${said}")
endif()
file(READ "${PREFIX}/share/applications/kestrel-room.desktop" entry)
foreach(line "Exec=kestrel-room" "Icon=kestrel-room" "Type=Application")
    string(FIND "${entry}" "${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()
# The installed command's default destination is the prefix's Models folder,
# which it may write; --check looks without the network.
execute_process(COMMAND "${PREFIX}/bin/kestrel-room-models" --check
                RESULT_VARIABLE result ERROR_VARIABLE said)
if(result EQUAL 0 OR NOT said MATCHES "asr: ${PREFIX}/share/kestrel-room/Models/asr: missing")
    message(FATAL_ERROR "kestrel-room-models --check said: ${said}")
endif()
execute_process(COMMAND "${PREFIX}/bin/kestrel-room-models" --list
                RESULT_VARIABLE result OUTPUT_VARIABLE listed)
if(NOT result EQUAL 0 OR NOT listed MATCHES "openai/whisper-base@")
    message(FATAL_ERROR "kestrel-room-models --list said: ${listed}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
