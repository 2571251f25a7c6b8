# cmake -DPROGRAM=... -DOBJDUMP=... -P CheckNoWidgets.cmake: the program names no Qt Gui or Qt
# Widgets library among the libraries it needs.
# In the C locale: objdump translates its headings ("DLL Name") into the user's language.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE= ${OBJDUMP} -p ${PROGRAM}
                OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "(NEEDED +|DLL Name: )[^\n]+" needed "${headers}")
if(NOT needed MATCHES "Qt6Core")
    message(FATAL_ERROR "${PROGRAM}: no Qt Core among ${needed}: the check reads nothing")
endif()
if(needed MATCHES "Qt6(Widgets|Gui)")
    message(FATAL_ERROR "${PROGRAM} needs ${CMAKE_MATCH_0}: ${needed}")
endif()
message("${PROGRAM} needs: ${needed}")
