# Helpers that keep each area's CMakeLists short: an area is a static library of
# every .cpp in its folder, and its tests are one binary of every *_test.cpp in
# tests/ and in its subfolders (an area whose tests reach into many others, as
# the host's do, groups them there by the area they exercise).

function(orvena_area_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(orvena_area_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/tests/*/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  orvena_test_binary(${name})
endfunction()

# What every test binary shares: its sources compiled without optimisation,
# and its tests registered with ctest. Most of a test file's compile time is
# the optimiser working on the test framework's macros and our headers'
# inline functions; the code under test is in the areas' libraries, built
# with the build type's own flags, so the tests still check optimised code.
# Without optimisation a cold build of the tests takes about 40 % less CPU.
function(orvena_test_binary name)
  if(ORVENA_QUICK_TESTS)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  orvena_discover_tests(${name})
endfunction()

# Registers a test binary's tests with ctest. In a sanitizer build the binary
# runs (to list its tests, and for each test) through `cmake -E env` with the
# build's environment: the test runner's own hook for that is the emulator
# property, which gtest_discover_tests honours for both.
function(orvena_discover_tests name)
  set(timeout 300)
  if(ORVENA_SANITIZER_ENVIRONMENT)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ORVENA_SANITIZER_ENVIRONMENT})
    # A sanitized run is several times slower: a test that runs the program
    # many times would meet the plain build's limit without being stuck.
    set(timeout 1200)
  endif()
  # Tests that share something of the whole machine hold one lock, so ctest
  # never runs two of them at once (see orvena_lock_tests).
  set(locked "${ORVENA_LOCKED_TESTS_${name}}")
  if(locked)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${locked}" PROPERTIES TIMEOUT ${timeout})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${locked}"
                         PROPERTIES TIMEOUT ${timeout} RESOURCE_LOCK "${ORVENA_TEST_LOCK_${name}}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout})
  endif()
  # The binary once more with all its tests in one process, in the order the
  # test runner gives them: what one test leaves behind (a cache, a folder, a
  # session) must not change what the next one sees.
  add_test(NAME ${name}.AllTestsInOneProcess COMMAND ${name})
  set_tests_properties(${name}.AllTestsInOneProcess PROPERTIES TIMEOUT 3600)
  if(locked)
    set_tests_properties(${name}.AllTestsInOneProcess PROPERTIES RESOURCE_LOCK "${ORVENA_TEST_LOCK_${name}}")
  endif()
endfunction()

# The tests of a binary matching a filter (a --gtest_filter pattern, its
# parts joined by ':') take the named lock. Called before the binary is made.
function(orvena_lock_tests name filter lock)
  set(ORVENA_LOCKED_TESTS_${name} "${filter}" PARENT_SCOPE)
  set(ORVENA_TEST_LOCK_${name} "${lock}" PARENT_SCOPE)
endfunction()

# A build step or a test that runs one of our own programs: the command is
# prefixed with the sanitizer build's environment when there is one.
function(orvena_program_command out)
  if(ORVENA_SANITIZER_ENVIRONMENT)
    set(${out} ${CMAKE_COMMAND} -E env ${ORVENA_SANITIZER_ENVIRONMENT} ${ARGN} PARENT_SCOPE)
  else()
    set(${out} ${ARGN} PARENT_SCOPE)
  endif()
endfunction()

# A test binary run once more, whole, on the other walk form than the
# build's default (app/interpreter/walk_form.h): the fast forms and the
# reference walk must both pass every test of the interpreter and of the
# run host. Called after orvena_test_binary; a further argument is a
# --gtest_filter pattern of the tests to leave out of that run (those that
# choose their walk form themselves).
function(orvena_test_other_walk name)
  if(ORVENA_REFERENCE_WALK)
    set(other compiled)
    set(test ${name}.AllTestsOnTheCompiledWalk)
  else()
    set(other reference)
    set(test ${name}.AllTestsOnTheReferenceWalk)
  endif()
  set(filter)
  if(ARGC GREATER 1)
    set(filter "--gtest_filter=-${ARGV1}")
  endif()
  add_test(NAME ${test} COMMAND ${name} ${filter})
  set_tests_properties(${test} PROPERTIES TIMEOUT 3600 ENVIRONMENT "ORVENA_WALK=${other}")
  set(locked "${ORVENA_LOCKED_TESTS_${name}}")
  if(locked)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${ORVENA_TEST_LOCK_${name}}")
  endif()
endfunction()
