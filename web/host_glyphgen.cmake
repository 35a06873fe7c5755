# The glyph table generator is a tool of the build machine, not of the browser: under
# Emscripten it is compiled at configure time with the host's compiler and FreeType, and
# stands in for the brivantelo_glyphgen target that the console's table is made with.
execute_process(COMMAND ${BRIVANTELO_HOST_PKG_CONFIG} --cflags --libs freetype2
                OUTPUT_VARIABLE freetype_flags OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(freetype_flags UNIX_COMMAND "${freetype_flags}")

set(host_glyphgen ${CMAKE_BINARY_DIR}/host/brivantelo_glyphgen)
set(host_sources ${PROJECT_SOURCE_DIR}/tools/glyphgen.cpp ${PROJECT_SOURCE_DIR}/console/cp437.cpp)
set(host_stamp ${CMAKE_BINARY_DIR}/host/sources.stamp)
file(SHA256 ${PROJECT_SOURCE_DIR}/tools/glyphgen.cpp glyphgen_hash)
file(SHA256 ${PROJECT_SOURCE_DIR}/console/cp437.cpp cp437_hash)
set(host_key "${glyphgen_hash} ${cp437_hash} ${freetype_flags}")
if(EXISTS ${host_stamp})
    file(READ ${host_stamp} built_key)
else()
    set(built_key "")
endif()
if(NOT EXISTS ${host_glyphgen} OR NOT built_key STREQUAL host_key)
    message(STATUS "Compiling the glyph table generator for the build machine")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host)
    execute_process(COMMAND ${BRIVANTELO_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}
                            ${host_sources} ${freetype_flags} -o ${host_glyphgen}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(WRITE ${host_stamp} "${host_key}")
endif()
# Configure again when the generator's sources change.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${host_sources})

add_executable(brivantelo_glyphgen IMPORTED GLOBAL)
set_target_properties(brivantelo_glyphgen PROPERTIES IMPORTED_LOCATION ${host_glyphgen})
