# play.sh builds in the checkout and runs the program in the caller's folder
# (tests/tools/play_script.sh). It reuses the checkout's build/, so it runs only where that is
# the build under test; elsewhere it is skipped.
add_test(NAME play_script_runs_in_the_callers_folder
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/play_script.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:mxm>)
set_tests_properties(play_script_runs_in_the_callers_folder PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
