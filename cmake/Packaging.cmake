# The installed layout and the Debian package.
#
# An installed copy keeps its baselines and drive links per user (see platform::LocatePlaces);
# the build tree is a portable copy, marked by the file "portable" beside the programs.
include(GNUInstallDirs)

install(TARGETS varnhold-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET varnhold)
    install(TARGETS varnhold RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/varnhold.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The .vnh type, which the desktop entry opens: the system's MIME database takes it in
    # (Debian's shared-mime-info does so by a trigger when the package is installed).
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/varnhold-mime.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME varnhold.xml)
    install(FILES ${PROJECT_SOURCE_DIR}/src/ui/qt/pictures/varnhold.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
# Help looks for the installed ReadMe.txt here, relative to the program's bin folder.
install(FILES ${PROJECT_SOURCE_DIR}/ReadMe.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnhold)

set(CPACK_PACKAGE_NAME varnhold)
set(CPACK_PACKAGE_VENDOR "Varnhold")
set(CPACK_PACKAGE_CONTACT "Varnhold <varnhold@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://varnhold.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows which folders of a drive grew or shrank")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Varnhold keeps, per drive, a baseline listing every folder with the bytes of the files\n"
    "directly in it, walks the drive again on request and shows every folder whose byte count\n"
    "changed, with the signed change and the total. A window and a command-line companion.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link are found by dpkg-shlibdeps, not listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the pictures' SVG reader as a plugin at run time, which dpkg-shlibdeps cannot see.
if(TARGET varnhold)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
