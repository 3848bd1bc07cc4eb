# Desktop integration and the Debian package.
install(FILES ${PROJECT_SOURCE_DIR}/data/tarvu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(EXISTS ${PROJECT_SOURCE_DIR}/src/app/resources/icon.png)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/resources/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
            RENAME tarvu.png)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/src/app/resources/help.html)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/resources/help.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/tarvu-128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME tarvu.png)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the changelog go in compressed, as Debian's policy wants; -n keeps the
# archive free of a time stamp, so rebuilding gives the same bytes.
find_program(TARVU_GZIP gzip)
if(UNIX AND TARVU_GZIP)
    set(gz_dir ${PROJECT_BINARY_DIR}/gz)
    add_custom_command(OUTPUT ${gz_dir}/tarvu.1.gz ${gz_dir}/changelog.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
                       COMMAND ${TARVU_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/data/tarvu.1 > ${gz_dir}/tarvu.1.gz
                       COMMAND ${TARVU_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/debian/changelog > ${gz_dir}/changelog.gz
                       DEPENDS ${PROJECT_SOURCE_DIR}/data/tarvu.1 ${PROJECT_SOURCE_DIR}/debian/changelog
                       VERBATIM)
    add_custom_target(tarvu_compressed_docs ALL DEPENDS ${gz_dir}/tarvu.1.gz ${gz_dir}/changelog.gz)
    install(FILES ${gz_dir}/tarvu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${gz_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tarvu")
set(CPACK_PACKAGE_VENDOR "The Tarvu developers")
set(CPACK_PACKAGE_CONTACT "The Tarvu developers <tarvu@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal for a line-oriented online service over a modem")
# CPack puts the summary above this text as the synopsis line and indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvu dials an online service through an AT-command modem on a serial port,\nlogs in by itself, captures host menus into a clickable list, types messages\nwritten offline, and moves files with XMODEM.")
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
