# The host's error wording (orvix.pkg_erro.mensagem_erro); included by this folder's CMakeLists.
target_sources(platform_hostdb PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ErrorRoutines.h
  ${CMAKE_CURRENT_LIST_DIR}/ErrorRoutines.cpp)
