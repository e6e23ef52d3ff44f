# The XM test modules through our replayer, a table of module, rule and result. A module that
# fails its own check fails the test, unless tools/xm_check/rules.cpp lists it as a known
# difference (then it is shown as "known"); so does a module the rules name that the folder
# lacks. Without the folder nothing is checked and the test is skipped (exit 77).
include(${CMAKE_CURRENT_LIST_DIR}/xm_tests_dir.inc)
add_test(NAME xm_replay_check COMMAND xm_check ${PLONK_XM_TESTS})
set_tests_properties(xm_replay_check PROPERTIES SKIP_RETURN_CODE 77)
