# Run by ctest (cmake -P): no source includes a QCoro header whose coroutines
# are compiled into QCoro's own library. Those return tasks made by the
# compiler that built the library (GCC); the sanitizer build is Clang's, and a
# coroutine of one compiler cannot await a task of the other, since they place
# the promise differently in the frame. Awaiting the object's signals
# (<QCoroSignal>, a template compiled with the caller) does the same work.
#   -DSOURCE_DIR=<the project's sources>
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h"
     "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.h")
set(compiled QCoroProcess QCoroIODevice QCoroLocalSocket QCoroAbstractSocket QCoroTcpServer
    QCoroNetworkReply QCoroNetwork QCoroDBusPendingCall QCoroDBusPendingReply QCoroDBus QCoroThread)
set(found "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
        foreach(header IN LISTS compiled)
            if(line MATCHES "[<\"/]${header}[>\"]")
                string(APPEND found "\n  ${source}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "These include a QCoro header whose coroutines live in QCoro's "
                        "library; await the object's signals instead:${found}")
endif()
