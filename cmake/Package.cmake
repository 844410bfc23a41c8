# The Debian package, packed by CPack from the install rules: `cpack` in
# the build folder writes corvanta_<version>_<arch>.deb. dpkg-shlibdeps
# (dpkg-dev) computes the dependencies on the libraries the executable links;
# what it loads without linking (QML modules, media plugins, fonts) and what it
# talks to over D-Bus are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanta)
set(CPACK_PACKAGE_VERSION ${CORVANTA_VERSION})
set(CPACK_PACKAGE_VENDOR Corvanta)
set(CPACK_PACKAGE_CONTACT "Corvanta <support@corvanta.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://corvanta.app")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Research Indian law with an AI research assistant")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The desktop client of the Corvanta legal research service for Indian law:\n"
    "chat with the research agent, organise conversations into matters, and\n"
    "browse documents in a vault.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(runtime_packages
    # Every QML module the screens import (qml6-module-* do not depend on each other).
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtcore
    qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-templates
    qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-shapes
    qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
    # The media player's backend: without them its constructor crashes.
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    # The UI and code fonts, and the fonts of the Indian scripts courts and
    # statutes are written in (without them Hindi shows as boxes and is lost
    # from the PDF).
    fonts-inter fonts-dejavu-core fonts-noto-ui-core)
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# A Secret Service for the keychain, a speech engine for reading aloud, and the
# Wayland platform plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring | libkf5wallet-bin, qt6-speech-speechd-plugin | qt6-speech-flite-plugin, qt6-wayland")

# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS (cmake/Corvanta.cmake) is given to
# mkdir, so the umask still cuts it: under umask 077 an install's new folders
# are 0700. This last install step sets to 0755 itself every folder the install
# made for an installed file, up to the prefix; the folders the install rules
# name (corvanta_install_folders) are written down for its first step.
get_property(corvanta_install_folders GLOBAL PROPERTY CORVANTA_INSTALL_FOLDERS)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/InstallFolders.cmake"
     CONTENT "set(corvanta_install_folders \"@corvanta_install_folders@\")\n" @ONLY)
install(CODE "set(corvanta_folder_step apply)
include(\"${CMAKE_CURRENT_LIST_DIR}/InstallFolderModes.cmake\")")

# The package's own folders ("./", "./usr") are made by CPack, not by the install
# rules, and take the packager's umask: made 0755 before the package is built.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageFolderModes.cmake")

include(CPack)
