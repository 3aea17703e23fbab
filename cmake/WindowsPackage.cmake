# The Windows packages: Varnhold-<version>-win64.zip, a portable copy (the programs, their
# ReadMe.txt and the file "portable", which keeps the baselines beside the programs), and
# Varnhold-<version>-win64-setup.exe, which installs the same programs in Program Files for every
# user, with a Start menu entry, an uninstaller and .vnh files opening in the window. An installed
# copy has no "portable" file: it keeps each user's baselines in that user's folder.

# Everything at the top of the package, beside each other, as a portable copy is.
install(TARGETS varnhold-cli RUNTIME DESTINATION . COMPONENT programs)
if(TARGET varnhold)
    install(TARGETS varnhold RUNTIME DESTINATION . COMPONENT programs)
endif()
install(FILES ${VARNHOLD_README} DESTINATION . RENAME ReadMe.txt COMPONENT programs)
set(portable_marker ${CMAKE_BINARY_DIR}/package/portable)
file(WRITE ${portable_marker}
     "This copy of Varnhold keeps its baselines in the folder \"default\" beside it.\r\n")
install(FILES ${portable_marker} DESTINATION . COMPONENT portable)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Varnhold)
set(CPACK_PACKAGE_VENDOR Varnhold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Varnhold-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
# One folder in the zip, named like the zip, so unpacking never scatters files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The installer: C:\Program Files\Varnhold, a Start menu folder "Varnhold" with the window and
# the uninstaller, nothing added to PATH.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Varnhold)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Varnhold)
set(CPACK_NSIS_PACKAGE_NAME Varnhold)
# A 64-bit installer for the 64-bit programs: it needs no 32-bit subsystem, and it sees the
# 64-bit Program Files and registry as they are. FileFunc gives the size of the installed
# folder, which Apps & features shows.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!include FileFunc.nsh")
set(CPACK_NSIS_DISPLAY_NAME Varnhold)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES varnhold Varnhold)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/src/ui/win32/pictures/varnhold.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/src/ui/win32/pictures/varnhold.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME varnhold.exe)
set(CPACK_NSIS_MODIFY_PATH OFF)
# Varnhold asks nothing of its user to be accepted: the installer goes from its welcome straight
# to the folder, with no page of terms to agree to.
set(CPACK_NSIS_LICENSE_PAGE "; no page of terms")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# Database files open in the window: a file type of their own, its icon the program's, and the
# shell told so that Explorer shows it at once. The uninstaller takes it away again, but only
# while .vnh is still ours.
string(CONCAT CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "WriteRegStr HKCR '.vnh' '' 'Varnhold.Database'\n"
    "WriteRegStr HKCR 'Varnhold.Database' '' 'Varnhold database'\n"
    "WriteRegStr HKCR 'Varnhold.Database\\DefaultIcon' '' '$INSTDIR\\varnhold.exe,0'\n"
    "WriteRegStr HKCR 'Varnhold.Database\\shell\\open\\command' '' "
    "'\"$INSTDIR\\varnhold.exe\" \"%1\"'\n"
    "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'\n"
    # Apps & features: where it lies, how much room it takes, and how a script removes it.
    "WriteRegStr SHCTX 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnhold' "
    "'InstallLocation' '$INSTDIR'\n"
    "WriteRegStr SHCTX 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnhold' "
    "'QuietUninstallString' '\"$INSTDIR\\Uninstall.exe\" /S'\n"
    "\${GetSize} '$INSTDIR' '/S=0K' $0 $1 $2\n"
    "IntFmt $0 '0x%08X' $0\n"
    "WriteRegDWORD SHCTX 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnhold' "
    "'EstimatedSize' '$0'\n")
string(CONCAT CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "ReadRegStr $0 HKCR '.vnh' ''\n"
    "StrCmp $0 'Varnhold.Database' 0 +2\n"
    "DeleteRegKey HKCR '.vnh'\n"
    "DeleteRegKey HKCR 'Varnhold.Database'\n"
    "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'\n")
# The texts above reach the installer's script as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
# Each package takes what it needs: the zip every file, the installer all but "portable".
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/PackageOptions.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "\
if(CPACK_GENERATOR STREQUAL \"NSIS\")
    set(CPACK_PACKAGE_FILE_NAME \"Varnhold-${PROJECT_VERSION}-win64-setup\")
    set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};Varnhold;programs;/\")
endif()
")
include(CPack)
