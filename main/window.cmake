# maptags_window: the main window TForm1, the tree's item model and view, the path box and the
# window's dialogs. Widgets live here; the workflows they call do not know them.
add_library(maptags_window STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/main.h
    ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Anchors.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Anchors.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Dialogs.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Dialogs.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DeviceTreeModel.h
    ${CMAKE_CURRENT_SOURCE_DIR}/DeviceTreeModel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DeviceTreeView.h
    ${CMAKE_CURRENT_SOURCE_DIR}/DeviceTreeView.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/FilenameEdit.h
    ${CMAKE_CURRENT_SOURCE_DIR}/FilenameEdit.cpp
)
target_include_directories(maptags_window PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(maptags_window PUBLIC maptags_workflows maptags_support Qt6::Widgets)
