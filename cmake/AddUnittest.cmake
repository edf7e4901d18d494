# add_unittest(name SOURCES a.cpp ... LIBS lib ...)
# Builds one QtTest executable and registers it with ctest, headless and in a Brazilian locale.
function(add_unittest name)
  cmake_parse_arguments(UT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${UT_SOURCES})
  target_link_libraries(${name} PRIVATE ${UT_LIBS} Qt6::Test Qt6::Widgets testsupport)
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen;LANG=pt_BR.UTF-8;LC_ALL=pt_BR.UTF-8;TZ=America/Sao_Paulo")
  if(CURVAABC_SANITIZE)
    list(APPEND env ${CURVAABC_SANITIZER_ENV})
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
  # "ninja unittests" builds what ctest runs and nothing else (the sanitized build stays lean)
  if(NOT TARGET unittests)
    add_custom_target(unittests)
  endif()
  add_dependencies(unittests ${name})
endfunction()

# What the sanitizers are told in every test: leak detection on, third-party leaks suppressed
# (each with its reason in the file), and a stack trace for undefined behaviour.
set(CURVAABC_SANITIZER_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
