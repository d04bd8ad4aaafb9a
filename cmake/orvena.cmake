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
# and its run registered with ctest. Most of a test file's compile time is
# the optimiser working on the test framework's macros and our headers'
# inline functions; the code under test is in the areas' libraries, built
# with the build type's own flags, so the tests still check optimised code.
# Without optimisation a cold build of the tests takes about 40 % less CPU.
function(orvena_test_binary name)
  if(ORVENA_QUICK_TESTS)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  orvena_register_tests(${name})
endfunction()

# A test binary is one ctest test: the binary run once, whole, in one
# process, its tests in an order shuffled from a seed it prints first
# ("Randomizing tests' orders with a seed of N"). Whatever one test sets up
# (a loaded game, a registered asset, a global of the runtime, an installed
# service, a cache, a folder) must not change what the next one sees, in any
# order; GTEST_RANDOM_SEED=N in the environment gives an order again
# (scripts/test sets it for every binary). One test alone:
# `build/<path>/<binary> --gtest_filter=Suite.Name`. In a sanitizer build
# the binary runs through `cmake -E env` with the build's environment: the
# emulator property, which add_test honours for a target.
function(orvena_register_tests name)
  set(timeout 3600)
  if(ORVENA_SANITIZER_ENVIRONMENT)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ORVENA_SANITIZER_ENVIRONMENT})
    # A sanitized run is several times slower.
    set(timeout 14400)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_shuffle)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  # A binary whose tests share something of the whole machine holds a lock,
  # so ctest never runs it beside another that holds it (see orvena_lock_tests).
  if(ORVENA_TEST_LOCK_${name})
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ORVENA_TEST_LOCK_${name}}")
  endif()
endfunction()

# The binary's run takes the named lock. Called before the binary is made.
function(orvena_lock_tests name lock)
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

# A test binary run once more, whole and shuffled, on the other walk form
# than the build's default (app/interpreter/walk_form.h): the fast forms and
# the reference walk must both pass every test of the interpreter and of the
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
  add_test(NAME ${test} COMMAND ${name} --gtest_shuffle ${filter})
  set(timeout 3600)
  if(ORVENA_SANITIZER_ENVIRONMENT)
    set(timeout 14400)
  endif()
  set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "ORVENA_WALK=${other}")
  if(ORVENA_TEST_LOCK_${name})
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${ORVENA_TEST_LOCK_${name}}")
  endif()
endfunction()
