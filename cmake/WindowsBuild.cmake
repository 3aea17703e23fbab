# What a Windows build needs beyond the portable one: the wide API, Boost's and the JSON
# library's headers taken from the host, GoogleTest built for the target, Wine to run the tests.

# Unicode (wide) entry points of the API; Windows 10 or later.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# Boost's containers are headers only and the same for every target. Only the boost folder of
# the host is put on the path: the host's other headers must never meet the target's.
if(NOT TARGET Boost::headers)
    set(VARNHOLD_HOST_BOOST "/usr/include/boost" CACHE PATH "Boost's headers (host copy)")
    if(NOT EXISTS ${VARNHOLD_HOST_BOOST}/unordered/unordered_flat_map.hpp)
        message(FATAL_ERROR "Boost 1.81 or later headers not found at ${VARNHOLD_HOST_BOOST}")
    endif()
    set(boost_include ${CMAKE_BINARY_DIR}/boost-headers)
    file(MAKE_DIRECTORY ${boost_include})
    file(CREATE_LINK ${VARNHOLD_HOST_BOOST} ${boost_include}/boost SYMBOLIC)
    add_library(Boost::headers INTERFACE IMPORTED)
    set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${boost_include})
endif()

# The JSON library is headers only too.
if(NOT TARGET nlohmann_json::nlohmann_json)
    set(VARNHOLD_HOST_NLOHMANN "/usr/include/nlohmann" CACHE PATH "nlohmann/json headers (host)")
    if(NOT EXISTS ${VARNHOLD_HOST_NLOHMANN}/json.hpp)
        message(FATAL_ERROR "nlohmann/json headers not found at ${VARNHOLD_HOST_NLOHMANN}")
    endif()
    set(json_include ${CMAKE_BINARY_DIR}/json-headers)
    file(MAKE_DIRECTORY ${json_include})
    file(CREATE_LINK ${VARNHOLD_HOST_NLOHMANN} ${json_include}/nlohmann SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json
                          PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${json_include})
endif()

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
