add_unittest(test_preview SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preview.cpp LIBS curvaabc_module)
