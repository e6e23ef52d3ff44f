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
