# The XM test modules through our replayer, a table of module, rule and result. It reports
# replayer mismatches without failing the build while the replayer is being completed.
include(${CMAKE_CURRENT_LIST_DIR}/xm_tests_dir.inc)
add_test(NAME xm_replay_check COMMAND xm_check ${PLONK_XM_TESTS} --report-only)
