# The Debian package: `cpack -G DEB` in the build folder (after the build) writes quillon_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "Quillon")
set(CPACK_PACKAGE_CONTACT "Quillon <quillon@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Invio di SMS dal computer attraverso il gateway web dell'operatore")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillon cuts a text of any length into numbered SMS parts, addresses it to phonebook contacts or a\n typed number, queues one message per recipient and sends them through the operator's web gateway.\n It comes with quillon-send (hand a message over from scripts) and quillport (converts CSV, vCard\n and other address books).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillon.invalid/")
# The libraries the programs link, found by dpkg-shlibdeps; what they load at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, sound-theme-freedesktop")
include(CPack)
