# The browser build (the web preset): the game's layers, the picture and the speaker's synth,
# the browser front end and the page. No SDL, terminal, tools, tests or packaging here: the
# glyph table generator runs on the build machine, the tests drive this build from the
# native one.
# The build machine's compiler and pkg-config, for the tools that run there (the glyph
# table, the page's icons).
find_program(BRIVANTELO_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(BRIVANTELO_HOST_PKG_CONFIG NAMES pkg-config REQUIRED NO_CMAKE_FIND_ROOT_PATH)
include(${CMAKE_CURRENT_LIST_DIR}/host_glyphgen.cmake)

add_subdirectory(console)
add_subdirectory(recording)
add_subdirectory(game)
add_subdirectory(betting)
add_subdirectory(race)
add_subdirectory(settlement)
add_subdirectory(flow)
add_subdirectory(speaker)
add_subdirectory(frame)
add_subdirectory(web)
add_subdirectory(app)
