# The web build (emscripten), included by the top CMakeLists.txt: the page in page/ (the program
# as WebAssembly with its script, the page and its sound worklet) and plonkworthy-node.js, the
# same program for node, which writes the frame log for comparison with the desktop build.
set(PLONK_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PLONK_WEB_MEMORY -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=0)

# The program for node: standard output and files straight to the system.
set_target_properties(plonkworthy PROPERTIES OUTPUT_NAME plonkworthy-node SUFFIX .js)
target_link_options(plonkworthy PRIVATE ${PLONK_WEB_MEMORY} -sENVIRONMENT=node -sNODERAWFS=1
  -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${PLONK_WEB_DIR}/node_stdio.js")
set_property(TARGET plonkworthy APPEND PROPERTY LINK_DEPENDS ${PLONK_WEB_DIR}/node_stdio.js)

# The page: no main; the page's script calls the Web* entry points.
add_executable(plonkworthy_page ${CMAKE_SOURCE_DIR}/src/runtime/main_web.cpp)
target_link_libraries(plonkworthy_page PRIVATE plonk_show)
target_compile_options(plonkworthy_page PRIVATE ${PLONK_WARN_FLAGS})
set_target_properties(plonkworthy_page PROPERTIES OUTPUT_NAME plonkworthy SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)
target_link_options(plonkworthy_page PRIVATE ${PLONK_WEB_MEMORY} -sENVIRONMENT=web
  -sMODULARIZE=1 -sEXPORT_NAME=PlonkworthyModule -sFILESYSTEM=0 -sEXIT_RUNTIME=1 --no-entry
  -sEXPORTED_FUNCTIONS=_WebPrepare,_WebStart,_WebFrame,_WebKey,_WebRenderSound,_WebScreenshot)

foreach(file index.html show.css show.js sound_worklet.js)
  configure_file(${PLONK_WEB_DIR}/${file} ${CMAKE_BINARY_DIR}/page/${file} COPYONLY)
endforeach()

# size_t is 32 bits wide in WebAssembly: sizes computed in 64 bits and used as sizes would warn
# here only, where the desktop build that the code is written and checked with cannot see it.
target_compile_options(plonk_core PRIVATE -Wno-shorten-64-to-32)
target_compile_options(plonk_module PRIVATE -Wno-shorten-64-to-32)
target_compile_options(plonk_show PRIVATE -Wno-shorten-64-to-32)

# What the web build's C++ library lacks (cxx_compat.h), given to every file.
target_compile_options(plonk_core PUBLIC "SHELL:-include ${PLONK_WEB_DIR}/cxx_compat.h")
