# The XM reading test of files as they are found: a corpus module cut short (read in place from
# the XM test modules), and the mxm tool on a module with more samples than the card's 1 MiB.
include(${CMAKE_CURRENT_LIST_DIR}/xm_tests_dir.inc)
if(TARGET xm_cut_short_test)
  target_compile_definitions(xm_cut_short_test PRIVATE PLONK_XM_TESTS="${PLONK_XM_TESTS}"
                             PLONK_MXM="$<TARGET_FILE:mxm>")
  add_dependencies(xm_cut_short_test mxm)
endif()
