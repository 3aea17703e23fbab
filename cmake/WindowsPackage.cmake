# The Windows zip: Varnhold-<version>-win64.zip holds the programs, their ReadMe.txt and the
# file "portable", which keeps the baselines beside the programs of an unpacked copy.

# Everything at the top of the zip, beside each other, as a portable copy is.
install(TARGETS varnhold-cli RUNTIME DESTINATION .)
if(TARGET varnhold)
    install(TARGETS varnhold RUNTIME DESTINATION .)
endif()
install(FILES ${VARNHOLD_README} DESTINATION . RENAME ReadMe.txt)
set(portable_marker ${CMAKE_BINARY_DIR}/package/portable)
file(WRITE ${portable_marker}
     "This copy of Varnhold keeps its baselines in the folder \"default\" beside it.\r\n")
install(FILES ${portable_marker} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Varnhold)
set(CPACK_PACKAGE_VENDOR Varnhold)
set(CPACK_PACKAGE_FILE_NAME Varnhold-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
# One folder in the zip, named like the zip, so unpacking never scatters files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
