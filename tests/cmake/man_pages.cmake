# The manuals (packaging/*.in, built with the project's version) in step with --help.
add_test(NAME man_pages_match_help
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/man_pages.sh $<TARGET_FILE:plonkworthy>
          $<TARGET_FILE:mxm> ${PROJECT_BINARY_DIR}/packaging/plonkworthy.6
          ${PROJECT_BINARY_DIR}/packaging/mxm.1 ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${PROJECT_VERSION})
