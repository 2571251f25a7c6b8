add_library(maptags_workflows STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/EditingState.h
    ${CMAKE_CURRENT_SOURCE_DIR}/WindowOps.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Workflows.h
    ${CMAKE_CURRENT_SOURCE_DIR}/PathRules.h
    ${CMAKE_CURRENT_SOURCE_DIR}/PathRules.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ChangeLog.h
    ${CMAKE_CURRENT_SOURCE_DIR}/ChangeLog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/LoadWorkflow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/RenameWorkflow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MoveWorkflow.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CloseWorkflow.cpp
)
target_include_directories(maptags_workflows PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(maptags_workflows PUBLIC maptags_model maptags_opcclient Qt6::Core)
