# The mxm tool against the built-in module and every XM test module: round trips, and the
# exported XM in the peer players (openmpt123, xmp) with the song length we measure.
# Without the XM test folder mxm_round_trips checks nothing and is skipped (exit 77); a module
# tools/xm_check/rules.cpp names that the folder lacks fails it. The built-in module alone is
# checked everywhere by mxm_round_trip_builtin.
include(${CMAKE_CURRENT_LIST_DIR}/xm_tests_dir.inc)
add_test(NAME mxm_round_trips
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/mxm_round_trips.sh $<TARGET_FILE:mxm>
          $<TARGET_FILE:module_builder> ${CMAKE_SOURCE_DIR}/tools/module_builder/plonkworthy.score
          ${PLONK_XM_TESTS} $<TARGET_FILE:xm_check>)
set_tests_properties(mxm_round_trips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME mxm_round_trip_builtin
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/mxm_round_trips.sh $<TARGET_FILE:mxm>
          $<TARGET_FILE:module_builder> ${CMAKE_SOURCE_DIR}/tools/module_builder/plonkworthy.score -)
add_test(NAME mxm_tool_errors
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/mxm_tool_errors.sh $<TARGET_FILE:mxm>
          $<TARGET_FILE:module_builder> ${CMAKE_SOURCE_DIR}/tools/module_builder/plonkworthy.score
          $<TARGET_FILE:plonkworthy>)
add_test(NAME module_option_plays_the_same_show
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/module_option.sh $<TARGET_FILE:mxm>
          $<TARGET_FILE:module_builder> ${CMAKE_SOURCE_DIR}/tools/module_builder/plonkworthy.score
          $<TARGET_FILE:plonkworthy>)
add_test(NAME record_progress_follows_the_song
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/record_progress.sh $<TARGET_FILE:mxm>
          $<TARGET_FILE:module_builder> ${CMAKE_SOURCE_DIR}/tools/module_builder/plonkworthy.score
          $<TARGET_FILE:plonkworthy>)
set_tests_properties(record_progress_follows_the_song PROPERTIES SKIP_RETURN_CODE 77)
