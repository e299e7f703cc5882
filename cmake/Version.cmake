# project_version: the generated ProjectVersion.h, for every program that prints its version.
# The version itself is set once, in project() of the top CMakeLists.txt; the package and the
# manual pages take it from there too.
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProjectVersion.h.in
               ${PROJECT_BINARY_DIR}/generated/ProjectVersion.h @ONLY)
add_library(project_version INTERFACE)
target_include_directories(project_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
