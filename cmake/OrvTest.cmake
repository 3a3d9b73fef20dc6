include(GoogleTest)

# orv_test(NAME source... LIBS lib...)
# One GoogleTest executable; its tests run from a scratch folder of their own and
# are discovered when CTest runs, so building never starts a test binary. A parameterised
# suite's tests are named by its name generator alone (NO_PRETTY_VALUES): printed values
# would hold pointers, and so differ from build to build.
function(orv_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endfunction()
