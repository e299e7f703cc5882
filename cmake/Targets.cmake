# lp_library(NAME DIR [DEPS ...]): a static library of the .cpp files directly in DIR, or a
# header-only interface library while DIR has none. Includes are rooted at lp_include_root,
# which a program's top folder sets (bench/ when unset), so "engine/Run.h" or "core/Analyzer.h".
function(lp_library name dir)
  if(NOT DEFINED lp_include_root)
    set(lp_include_root ${PROJECT_SOURCE_DIR}/bench)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${lp_include_root})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${lp_include_root})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# lp_tests(DIR LIBS...): the tests in tests/DIR, by file name:
#   *_test.cpp    unit tests on fakes and the virtual clock           (label unit)
#   *_mttest.cpp  unit tests that start threads                       (labels unit, threads)
#   *_itest.cpp   integration tests on the real machine and libraries (labels integration, threads)
function(lp_tests dir)
  set(kinds test mttest itest)
  set(labels_mttest "unit;threads")
  set(labels_itest "integration;threads")
  foreach(kind IN LISTS kinds)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_${kind}.cpp")
    if(sources)
      set(target ${dir}_${kind}s)
      # The sanitizer's suppressions must be linked into the program itself, not an archive.
      add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/TsanSuppressions.cpp)
      target_link_libraries(${target} PRIVATE ${ARGN} test_support GTest::gtest GTest::gmock
                                              GTest::gtest_main)
      if(kind STREQUAL "test")
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit TIMEOUT 600)
      else()
        # One CTest entry per program: discovered tests cannot carry two labels here.
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES LABELS "${labels_${kind}}" TIMEOUT 900)
      endif()
    endif()
  endforeach()
endfunction()

# lp_tsan_suppressions(PROGRAMS...): in a ThreadSanitizer build, the programs the tests run
# carry the same suppressions as the test programs (races inside uninstrumented system
# libraries); other builds are left as they are.
function(lp_tsan_suppressions)
  if(LOADPROBE_SANITIZE STREQUAL "thread")
    foreach(program IN LISTS ARGN)
      target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TsanSuppressions.cpp)
    endforeach()
  endif()
endfunction()
