# The program's icon for Windows, made from its SVG at build time: maptags.ico (16 to 256 pixels,
# for the executables, the Start menu and the installer) and a 256-pixel PNG for the window, as
# Windows' Qt carries no SVG reader. Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
find_program(MAPTAGS_RSVG rsvg-convert REQUIRED)
find_program(MAPTAGS_ICOTOOL icotool REQUIRED)
set(MAPTAGS_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/org.maptags.maptags.svg)
set(MAPTAGS_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
set(MAPTAGS_ICO ${MAPTAGS_ICON_DIR}/maptags.ico)
set(MAPTAGS_ICON_PNG ${MAPTAGS_ICON_DIR}/maptags-256.png)
set(pngs)
set(commands)
foreach(size 16 24 32 48 64 256)
    set(png ${MAPTAGS_ICON_DIR}/maptags-${size}.png)
    list(APPEND commands COMMAND ${MAPTAGS_RSVG} -w ${size} -h ${size} -o ${png} ${MAPTAGS_ICON_SVG})
    list(APPEND pngs ${png})
endforeach()
add_custom_command(OUTPUT ${MAPTAGS_ICO} ${pngs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MAPTAGS_ICON_DIR}
    ${commands}
    COMMAND ${MAPTAGS_ICOTOOL} -c -o ${MAPTAGS_ICO} ${pngs}
    DEPENDS ${MAPTAGS_ICON_SVG}
    COMMENT "Making the Windows icon from ${MAPTAGS_ICON_SVG}")
add_custom_target(maptags_windows_icon DEPENDS ${MAPTAGS_ICO})

# The icon and the version information of one executable.
function(maptags_windows_resources target description)
    set(MAPTAGS_RC_DESCRIPTION "${description}")
    get_target_property(MAPTAGS_RC_FILE ${target} OUTPUT_NAME)
    set(rc ${CMAKE_BINARY_DIR}/icon/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/maptags.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${MAPTAGS_ICO})
    target_sources(${target} PRIVATE ${rc})
    add_dependencies(${target} maptags_windows_icon)
endfunction()
