# What a Windows build needs beyond the portable one: the wide API, the headers of the JSON
# library and of the option parser taken from the host, GoogleTest built for the target, Wine to
# run the tests.

# Unicode (wide) entry points of the API; Windows 10 or later.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# A header-only library of the host as the imported target `target`: its one folder `folder`
# (holding `probe`) is put on the path through a link, since the host's other headers must never
# meet the target's.
function(varnhold_host_headers target folder probe)
    if(TARGET ${target})
        return()
    endif()
    if(NOT EXISTS ${folder}/${probe})
        message(FATAL_ERROR "${target}: ${folder}/${probe} not found on this machine")
    endif()
    get_filename_component(name ${folder} NAME)
    set(include ${CMAKE_BINARY_DIR}/host-headers/${name})
    file(MAKE_DIRECTORY ${include})
    file(CREATE_LINK ${folder} ${include}/${name} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${include})
endfunction()

# The JSON library and the option parser are the same for every target.
varnhold_host_headers(nlohmann_json::nlohmann_json /usr/include/nlohmann json.hpp)
varnhold_host_headers(CLI11::CLI11 /usr/include/CLI CLI.hpp)

if(VARNHOLD_TESTS)
    # Tests run under Wine when the build is a cross build.
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(VARNHOLD_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
        set(VARNHOLD_WINE_DRIVE_T ${CMAKE_BINARY_DIR}/wine-drive-t)
        configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                       @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
    endif()
    # GoogleTest from its sources (Debian's googletest package), built for the target.
    set(VARNHOLD_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
    if(NOT EXISTS ${VARNHOLD_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
        message(FATAL_ERROR "GoogleTest sources not found at ${VARNHOLD_GOOGLETEST_SOURCE}")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VARNHOLD_GOOGLETEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL SYSTEM)
endif()
