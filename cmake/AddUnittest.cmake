# add_unittest(name SOURCES a.cpp ... LIBS lib ...)
# Builds one QtTest executable and registers it with ctest, headless and in a Brazilian locale.
function(add_unittest name)
  cmake_parse_arguments(UT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${UT_SOURCES})
  target_link_libraries(${name} PRIVATE ${UT_LIBS} Qt6::Test Qt6::Widgets testsupport)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=pt_BR.UTF-8;LC_ALL=pt_BR.UTF-8;TZ=America/Sao_Paulo"
    TIMEOUT 300)
endfunction()
