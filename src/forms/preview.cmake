# The print preview window over our report engine's page viewer.
target_sources(curvaabc_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/U_Preview.h ${CMAKE_CURRENT_LIST_DIR}/U_Preview.cpp)
target_link_libraries(curvaabc_module PUBLIC platform_forms platform_report)
