# What an installation holds besides the programs and the window's own files, and the Debian
# package made of it all (cpack -G DEB, or scripts/package).

set(ZANTHERY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zanthery)
set(ZANTHERY_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# Manual pages and the changelog are compressed as Debian keeps them: at the highest level and
# without the file's name and time, so every build gives the same bytes.
find_program(ZANTHERY_GZIP gzip REQUIRED)
set(ZANTHERY_MANUALS zanthery-cli)
if(ZANTHERY_BUILD_GUI)
  list(APPEND ZANTHERY_MANUALS zanthery)
endif()
set(ZANTHERY_COMPRESSED)
foreach(page IN LISTS ZANTHERY_MANUALS)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${page}.1 ${ZANTHERY_PACKAGING_OUT}/${page}.1 @ONLY)
  list(APPEND ZANTHERY_COMPRESSED ${ZANTHERY_PACKAGING_OUT}/${page}.1.gz)
  install(FILES ${ZANTHERY_PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${ZANTHERY_PACKAGING_OUT}/changelog COPYONLY)
list(APPEND ZANTHERY_COMPRESSED ${ZANTHERY_PACKAGING_OUT}/changelog.gz)
foreach(compressed IN LISTS ZANTHERY_COMPRESSED)
  string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${ZANTHERY_GZIP} -9nkf ${plain}
    DEPENDS ${plain}
    VERBATIM)
endforeach()
add_custom_target(zanthery_compressed_docs ALL DEPENDS ${ZANTHERY_COMPRESSED})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/zanthery-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zanthery-cli)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${ZANTHERY_PACKAGING_OUT}/changelog.gz
  DESTINATION ${ZANTHERY_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanthery)
set(CPACK_PACKAGE_VENDOR "Zanthery developers")
set(CPACK_PACKAGE_CONTACT "Zanthery developers <maintainers@zanthery.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zanthery.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert program images of 8-bit microcomputers")
# Lines of the extended description stay within 80 columns, as Debian shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Zanthery converts program images of 8-bit microcomputers between the file"
  "formats in which they are stored and exchanged: raw binary, PRG, plain hex"
  "text, Intel HEX, Motorola S-record, MOS papertape, TIM papertape, KIM-1 tape"
  "and Apple 1 monitor hex. It can also write an image as assembler source, one"
  "define-byte line per byte."
  ""
  "It has a window, zanthery, and a command line, zanthery-cli, which make the"
  "same conversions and report the same status lines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window hands its help document and the update page to xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
