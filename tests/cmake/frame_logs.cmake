# The whole show at 70 and 60 Hz against the frame logs kept in tests/data/: any change to a
# pixel or a colour of any frame fails here. Rewrite them with scripts/frame-logs.sh update.
foreach(fps 70 60)
  add_test(NAME FrameLog.WholeShowAt${fps}Hz
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/frame-logs.sh check ${fps} $<TARGET_FILE:plonkworthy>)
endforeach()
# Once more on the portable paths of the per-pixel loops (PLONK_PORTABLE), which must give the
# same frames as the AVX2 paths taken above where the processor has them.
add_test(NAME FrameLog.WholeShowAt70HzPortable
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/frame-logs.sh check 70 $<TARGET_FILE:plonkworthy>)
set_tests_properties(FrameLog.WholeShowAt70HzPortable PROPERTIES ENVIRONMENT PLONK_PORTABLE=1)
# A rate with no kept log is refused as such (status 2), not reported as frames that changed.
add_test(NAME FrameLog.RateWithoutAKeptLogIsRefused
         COMMAND sh -c "${CMAKE_SOURCE_DIR}/scripts/frame-logs.sh check 50 $<TARGET_FILE:plonkworthy> 2>&1; echo status $?")
set_tests_properties(FrameLog.RateWithoutAKeptLogIsRefused PROPERTIES
                     PASS_REGULAR_EXPRESSION "no log is kept for 50 Hz.*status 2")
