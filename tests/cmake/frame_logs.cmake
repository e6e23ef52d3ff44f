# The whole show at 70 and 60 Hz against the frame logs kept in tests/data/: any change to a
# pixel or a colour of any frame fails here. Rewrite them with scripts/frame-logs.sh update.
foreach(fps 70 60)
  add_test(NAME FrameLog.WholeShowAt${fps}Hz
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/frame-logs.sh check ${fps} $<TARGET_FILE:plonkworthy>)
endforeach()
