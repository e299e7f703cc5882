# The window, the chart and the two programs, on Qt 6 Widgets and Qt Charts.
find_package(Qt6 REQUIRED COMPONENTS Widgets Charts)

file(GLOB ui_sources CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/mainform/TMainForm1*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/mainform/Chart*.cpp")
add_library(ls_ui STATIC ${ui_sources})
set_target_properties(ls_ui PROPERTIES AUTOMOC ON)
target_link_libraries(ls_ui PUBLIC ls_core Qt6::Widgets Qt6::Charts)

add_executable(loadscope main.cpp)
target_compile_definitions(loadscope PRIVATE LOADSCOPE_VERSION="${PROJECT_VERSION}")
target_link_libraries(loadscope PRIVATE ls_ui)

file(GLOB cli_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cpp")
add_executable(loadscope-cli ${cli_sources})
target_compile_definitions(loadscope-cli PRIVATE LOADSCOPE_VERSION="${PROJECT_VERSION}")
target_link_libraries(loadscope-cli PRIVATE ls_ui)

install(TARGETS loadscope loadscope-cli)
