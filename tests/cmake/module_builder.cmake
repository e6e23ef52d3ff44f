# The committed built-in module is exactly what the module builder makes of the score. Its
# sampled instruments are cut from fluid-soundfont-gm's font; without it the check is skipped.
set(PLONK_SOUNDFONT /usr/share/sounds/sf2/FluidR3_GM.sf2)
add_test(NAME module_builder_reproduces_builtin_module
  COMMAND sh -c "if [ ! -r '${PLONK_SOUNDFONT}' ]; then echo 'no ${PLONK_SOUNDFONT}: skipped'; exit 77; fi; exec \"$0\" \"$@\""
          $<TARGET_FILE:module_builder> --score ${CMAKE_SOURCE_DIR}/tools/module_builder/plonkworthy.score
          --check ${CMAKE_SOURCE_DIR}/src/data/music_module.cpp)
set_tests_properties(module_builder_reproduces_builtin_module PROPERTIES SKIP_RETURN_CODE 77)
