# The layers of src: which folder may include which (tests/tools/source_layers.sh).
add_test(NAME source_layers COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/source_layers.sh ${CMAKE_SOURCE_DIR})
