# The layers of src: which folder may include which (tests/tools/source_layers.sh).
add_test(NAME source_layers COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/source_layers.sh ${CMAKE_SOURCE_DIR})
# The layers of the link: SDL2 and X11 in the program only, no tool linking them
# (tests/tools/link_layers.sh).
set(PLONK_LINKED_TOOLS mxm module_builder xm_check icon effect_stills object_stills scene_stills)
set(PLONK_LINKED_TOOL_FILES)
foreach(tool ${PLONK_LINKED_TOOLS})
  list(APPEND PLONK_LINKED_TOOL_FILES $<TARGET_FILE:${tool}>)
endforeach()
add_test(NAME link_layers COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/link_layers.sh
  $<TARGET_FILE:plonkworthy> ${PLONK_LINKED_TOOL_FILES})
set_tests_properties(link_layers PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "PLONK_WINDOW=${PLONK_WINDOW}")
