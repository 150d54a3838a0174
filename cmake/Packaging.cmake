# The Debian package: `cpack -G DEB` in the build folder (after the build) writes quillon_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "Quillon")
set(CPACK_PACKAGE_CONTACT "Quillon <quillon@quillon.invalid>")
# The package speaks the program's language; the English text is in the AppStream metadata.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Invio di SMS dal computer attraverso il gateway web dell'operatore")
# One line each, at most 80 characters: dpkg shows a line that starts with a space as it is.
set(CPACK_PACKAGE_DESCRIPTION
  "Quillon divide un testo di qualsiasi lunghezza in SMS numerati, lo indirizza\n\
ai contatti della rubrica o a un numero scritto a mano, mette in coda un\n\
messaggio per ogni destinatario e lo invia attraverso il gateway web\n\
dell'operatore. Comprende quillon-send (consegna un messaggio dagli script) e\n\
quillport (converte rubriche CSV, vCard e di altri programmi).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillon.invalid/")
# The libraries the programs link, found by dpkg-shlibdeps; what they load at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libqt6svg6, which holds the SVG icon plugins, is among the linked ones (Qt6::Svg).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, sound-theme-freedesktop")
# The programs without their debug symbols, as Debian ships them.
set(CPACK_STRIP_FILES ON)
include(CPack)
