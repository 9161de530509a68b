# `make package`: build/kithra_<version>_<arch>.deb, holding what `cmake --install` installs, with
# its dependencies computed from the libraries the executable links (dpkg-shlibdeps).

# Debian wants the package's copyright and a compressed changelog beside its documentation.
set(KITHRA_DOC share/doc/kithra)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/kithra.1 ${CMAKE_BINARY_DIR}/package/kithra.1 COPYONLY)
install(CODE "execute_process(COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/package/changelog ${CMAKE_BINARY_DIR}/package/kithra.1)")
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${KITHRA_DOC})
install(FILES ${CMAKE_BINARY_DIR}/package/kithra.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kithra)
set(CPACK_PACKAGE_VENDOR Brenmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "relationship manager for your contacts")
set(CPACK_PACKAGE_DESCRIPTION
    "Kithra keeps your contacts, how strong each relationship is and when you last\n"
    "spoke, shows them as a graph, and reminds you whom to get back in touch with.\n"
    "It works locally, with optional encrypted sync across devices.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kithra developers <kithra@brenmoor.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page brings its own fonts, but the system's dialogs and notifications draw Kithra's Chinese
# titles and texts (the default language) with the system's: without a CJK font they are boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
