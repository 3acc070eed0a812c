# The Debian package of the installed program (cpack -G DEB in the build folder). Its
# dependencies are read from the shared libraries the executable links (dpkg-shlibdeps),
# plus the Qt platform plugins that open windows on the desktop, which no library names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorbeerblatt)
set(CPACK_PACKAGE_VENDOR QOM)
set(CPACK_PACKAGE_CONTACT "QOM")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Certificates for running events")
set(CPACK_PACKAGE_DESCRIPTION "Lorbeerblatt turns the results of a running event into personal A4 \
certificates: it prints them through a preview, writes one PDF file per athlete with an HTML \
index page for the web, and takes print jobs from timing software over UDP. German user \
interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts with wide coverage, so names in any Latin, Greek or Cyrillic script can be drawn.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-core | fonts-dejavu-core")
# German texts of Qt's own dialogs, and the fonts the certificates are laid out with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation")
include(CPack)
