# The Debian package, made by CPack from an install into /usr:
#   cmake --build BUILD && (cd BUILD && cpack -G DEB)
# (scripts/package.sh does both). Its dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tramo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tramo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "link analyser: collect the addresses of a web site's files")
# The long description, each line as it reads; CPack indents it.
set(CPACK_PACKAGE_DESCRIPTION
    "Tramo fetches a page and the pages it links to, level by level to the
chosen depth, and lists the addresses of the file kinds chosen: pictures,
archives, documents, sound and video. The list can be pruned, checked
before download, saved, or exported for a download tool with the page each
address was found on; a crawl can be saved and resumed.

This package holds the window (tramo, in Japanese) and the command-line
program (tramo-cli).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tramo developers <tramo@users.noreply.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Japanese texts need a font with kanji.
if(TRAMO_WITH_QT)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
endif()
include(CPack)
