# The program in a real window on a virtual X display: needs Xvfb and xdotool when it runs
# (scripts/deps/window-test.list) and Xlib to look at the window.
if(PLONK_WINDOW)
  find_package(X11 REQUIRED)
  add_executable(window_show_test ${CMAKE_CURRENT_SOURCE_DIR}/window/window_show_test.cpp)
  target_link_libraries(window_show_test PRIVATE plonk_show X11::X11 GTest::gtest GTest::gtest_main)
  target_compile_options(window_show_test PRIVATE ${PLONK_WARN_FLAGS})
  target_compile_definitions(window_show_test PRIVATE PLONK_BINARY="$<TARGET_FILE:plonkworthy>")
  add_dependencies(window_show_test plonkworthy)
  # Serial: each test drives a software-rendered window, which is slow when run side by side.
  # Labelled, so that ./test.sh can give these timing-bound tests a second try (a window
  # manager that is slow to take a window over can miss the test's moment).
  gtest_discover_tests(window_show_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE LABELS window)
endif()
