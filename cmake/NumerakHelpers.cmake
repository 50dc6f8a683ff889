# Adds every child folder of the current source folder that has a CMakeLists.txt, in name order.
function(numerak_add_child_directories)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# numerak_add_gtest(NAME SOURCES src... LIBS lib... [LABELS l...] [TIMEOUT seconds]
#                  [PROPERTIES name value...])
# A GoogleTest executable registered with CTest test by test, linked with the test-support
# library. Peer-suite and fixture folders reach the tests as NUMERAK_PEER_SUITES and
# NUMERAK_FIXTURES. TIMEOUT bounds each test, for tests that drive outside components which
# can hang.
function(numerak_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} numerak_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    NUMERAK_PEER_SUITES="${PROJECT_SOURCE_DIR}/../shared/peer-suites"
    NUMERAK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    NUMERAK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(T_TIMEOUT)
    list(APPEND T_PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES} LABELS "${T_LABELS}")
endfunction()
