# The window, the chart and the two programs, on Qt 6 Widgets and Qt Charts.
find_package(Qt6 REQUIRED COMPONENTS Widgets Charts)

file(GLOB ui_sources CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/mainform/TMainForm1*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/mainform/Chart*.cpp")
add_library(ls_ui STATIC ${ui_sources})
set_target_properties(ls_ui PROPERTIES AUTOMOC ON)
target_link_libraries(ls_ui PUBLIC ls_core Qt6::Widgets Qt6::Charts)

# The comparison of files: the scaling chart and the comparison window.
file(GLOB scaling_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/scaling/*.cpp")
add_library(ls_scaling STATIC ${scaling_sources})
set_target_properties(ls_scaling PROPERTIES AUTOMOC ON)
target_link_libraries(ls_scaling PUBLIC ls_compare ls_ui Qt6::Widgets Qt6::Charts)

add_executable(loadscope main.cpp)
target_link_libraries(loadscope PRIVATE ls_ui ls_scaling project_version)

file(GLOB cli_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cpp")
add_executable(loadscope-cli ${cli_sources})
target_link_libraries(loadscope-cli PRIVATE ls_ui ls_scaling project_version)

install(TARGETS loadscope loadscope-cli)
