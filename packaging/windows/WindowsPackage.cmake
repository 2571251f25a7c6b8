# The Windows installer (NSIS, through CPack; Debian's nsis gives makensis) and a portable zip of
# the same files: both executables beside the DLLs they load (Qt, libxml2, the MinGW runtime),
# Qt's platform and style plugins below them, Qt's Russian texts for the message boxes' buttons.

# Qt and libxml2 from the toolchain's prefix.
foreach(dll Qt6Core Qt6Gui Qt6Widgets libxml2)
    install(FILES ${MAPTAGS_WIN64_PREFIX}/bin/${dll}.dll DESTINATION bin)
endforeach()
install(FILES ${MAPTAGS_WIN64_PREFIX}/plugins/platforms/qwindows.dll DESTINATION bin/platforms)
install(FILES ${MAPTAGS_WIN64_PREFIX}/plugins/styles/qwindowsvistastyle.dll DESTINATION bin/styles)

# The compiler's own runtime.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime}" OR NOT EXISTS "${runtime}")
        message(FATAL_ERROR "The MinGW runtime has no ${dll}")
    endif()
    install(FILES ${runtime} DESTINATION bin)
endforeach()

# Qt looks for its texts in <prefix>/translations, the prefix being the folder above Qt6Core.dll.
find_file(MAPTAGS_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
if(MAPTAGS_QTBASE_RU)
    install(FILES ${MAPTAGS_QTBASE_RU} DESTINATION translations)
endif()
install(FILES ${MAPTAGS_ICO} DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME maptags)
set(CPACK_PACKAGE_VENDOR "maptags developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Rename OPC servers and devices in a dispatch map and its opcclient.conf")
set(CPACK_PACKAGE_INSTALL_DIRECTORY maptags)
set(CPACK_PACKAGE_FILE_NAME maptags-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_EXECUTABLES maptags maptags)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_DISPLAY_NAME maptags)
set(CPACK_NSIS_PACKAGE_NAME "maptags ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${MAPTAGS_ICO})
set(CPACK_NSIS_MUI_UNIICON ${MAPTAGS_ICO})
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\maptags.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR lzma)
# A 64-bit installer (Debian's nsis carries the amd64 stubs) for 64-bit programs, installed under
# the 64-bit Program Files.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
include(CPack)
