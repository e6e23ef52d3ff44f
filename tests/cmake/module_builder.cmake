# The committed built-in module is exactly what the module builder makes of the score.
add_test(NAME module_builder_reproduces_builtin_module
  COMMAND module_builder --score ${CMAKE_SOURCE_DIR}/tools/module_builder/plonkworthy.score
          --check ${CMAKE_SOURCE_DIR}/src/data/music_module.cpp)
