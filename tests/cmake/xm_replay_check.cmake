# The XM test modules through our replayer, a table of module, rule and result. A module that
# fails its own check fails the test, unless tools/xm_check/rules.cpp lists it as a known
# difference (then it is shown as "known").
include(${CMAKE_CURRENT_LIST_DIR}/xm_tests_dir.inc)
add_test(NAME xm_replay_check COMMAND xm_check ${PLONK_XM_TESTS})
