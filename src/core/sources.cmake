# core's sources and definitions, in one list for the program's build and for
# the fuzz build, which compiles the same files again with clang's instrumentation.
set(KELVANE_CORE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KELVANE_CORE_SOURCES
    ${KELVANE_CORE_DIR}/address.cpp ${KELVANE_CORE_DIR}/address.h
    ${KELVANE_CORE_DIR}/bookmarkfile.cpp ${KELVANE_CORE_DIR}/bookmarkfile.h
    ${KELVANE_CORE_DIR}/codepage.cpp ${KELVANE_CORE_DIR}/codepage.h
    ${KELVANE_CORE_DIR}/downloadgate.cpp ${KELVANE_CORE_DIR}/downloadgate.h
    ${KELVANE_CORE_DIR}/downloadname.cpp ${KELVANE_CORE_DIR}/downloadname.h
    ${KELVANE_CORE_DIR}/failure.cpp ${KELVANE_CORE_DIR}/failure.h
    ${KELVANE_CORE_DIR}/localaccess.cpp ${KELVANE_CORE_DIR}/localaccess.h
    ${KELVANE_CORE_DIR}/linelist.cpp ${KELVANE_CORE_DIR}/linelist.h
    ${KELVANE_CORE_DIR}/sandbox.cpp ${KELVANE_CORE_DIR}/sandbox.h
    ${KELVANE_CORE_DIR}/savefile.cpp ${KELVANE_CORE_DIR}/savefile.h
    ${KELVANE_CORE_DIR}/schemehandler.cpp ${KELVANE_CORE_DIR}/schemehandler.h
    ${KELVANE_CORE_DIR}/textfile.cpp ${KELVANE_CORE_DIR}/textfile.h
    ${KELVANE_CORE_DIR}/useractivation.cpp ${KELVANE_CORE_DIR}/useractivation.h
)
# Our own code never converts 8-bit text to QString implicitly: the code page decides.
set(KELVANE_CORE_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING)
# Includes name their layer ("core/linelist.h") from this one root.
get_filename_component(KELVANE_INCLUDE_ROOT ${KELVANE_CORE_DIR} DIRECTORY)
