# The libxmp peer for the order and row timing test, and where the XM test modules are.
include(${CMAKE_CURRENT_LIST_DIR}/xm_tests_dir.inc)
pkg_check_modules(XMP IMPORTED_TARGET libxmp)
if(XMP_FOUND AND TARGET xm_peer_timing_test)
  target_link_libraries(xm_peer_timing_test PRIVATE PkgConfig::XMP)
  target_compile_definitions(xm_peer_timing_test PRIVATE PLONK_XM_TESTS="${PLONK_XM_TESTS}")
endif()
