# The page's icons (its favicon and the installed app's), drawn by the desktop icon's tool
# from the race's horse sprite. The tool is a program of the build machine: it is compiled
# with the host's compiler from the model's and the game's sources, at build time.
execute_process(COMMAND ${BRIVANTELO_HOST_PKG_CONFIG} --cflags --libs libpng
                OUTPUT_VARIABLE png_flags OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(png_flags UNIX_COMMAND "${png_flags}")
file(GLOB icongen_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/console/*.cpp
     ${PROJECT_SOURCE_DIR}/game/*.cpp)
list(FILTER icongen_sources EXCLUDE REGEX "_test\\.cpp$")
set(glyph_table ${CMAKE_BINARY_DIR}/console/glyphs_generated.cpp)
set(host_icongen ${CMAKE_BINARY_DIR}/host/brivantelo_icongen)
add_custom_command(OUTPUT ${host_icongen}
                   COMMAND ${BRIVANTELO_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}
                           ${PROJECT_SOURCE_DIR}/tools/icongen.cpp ${icongen_sources}
                           ${glyph_table} ${png_flags} -o ${host_icongen}
                   DEPENDS ${PROJECT_SOURCE_DIR}/tools/icongen.cpp ${icongen_sources}
                           ${glyph_table}
                   COMMENT "Compiling the icon generator for the build machine" VERBATIM)

set(BRIVANTELO_WEB_ICONS)
set(BRIVANTELO_WEB_ICON_NAMES)
foreach(size 32 192 512)
    set(icon ${CMAKE_BINARY_DIR}/icons/icon-${size}.png)
    add_custom_command(OUTPUT ${icon}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
                       COMMAND ${host_icongen} png ${size} ${icon}
                       DEPENDS ${host_icongen} VERBATIM)
    list(APPEND BRIVANTELO_WEB_ICONS ${icon})
    list(APPEND BRIVANTELO_WEB_ICON_NAMES icon-${size}.png)
endforeach()
