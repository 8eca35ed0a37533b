# What `cmake --install` puts in place (the program, its desktop entry, icons, AppStream
# metadata, manual page, changelog and copyright) and the Debian package CPack makes of it.

# Windows gets a zip of its own instead, and none of the Linux desktop's files.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

include(GNUInstallDirs)

set(MASKED_SPRITE_SCREENSHOT_URL "" CACHE STRING
    "The https address at which docs/screenshot.png is published, for the AppStream metadata")

# Software centres link to the project's home page; AppStream 1.0 wants one.
set(MASKED_SPRITE_HOMEPAGE_URL "https://example.org/masked-sprite/" CACHE STRING
    "The project's home page, for the AppStream metadata")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(appstream_id org.example.MaskedSprite)

# Built files the install copies. An install from a build that lacks one stops before it copies
# anything, saying how to build them, instead of leaving half an install behind.
set(built_for_install $<TARGET_FILE:masked-sprite> ${PROJECT_BINARY_DIR}/packaging/masked-sprite.1.gz
    ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(CODE "
  foreach(file IN ITEMS ${built_for_install})
    if(NOT EXISTS \"\${file}\")
      message(FATAL_ERROR \"\${file} is not built, so nothing was installed: build first with \"
                          \"cmake --build ${PROJECT_BINARY_DIR} (or cmake --workflow --preset run)\")
    endif()
  endforeach()")
install(TARGETS masked-sprite RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/masked-sprite.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/masked-sprite.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
foreach(size IN ITEMS 48 64 128)
  install(FILES ${packaging_dir}/masked-sprite-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME masked-sprite.png)
endforeach()
install(FILES ${packaging_dir}/masked-sprite.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# A screenshot's image must be a web address, and the project has none of its own yet: the
# metadata names one only when it is given, and is valid either way.
set(MASKED_SPRITE_SCREENSHOTS "")
if(MASKED_SPRITE_SCREENSHOT_URL)
  string(CONCAT MASKED_SPRITE_SCREENSHOTS
         "  <screenshots>\n"
         "    <screenshot type=\"default\">\n"
         "      <caption>The window after start-up</caption>\n"
         "      <image>${MASKED_SPRITE_SCREENSHOT_URL}</image>\n"
         "    </screenshot>\n"
         "  </screenshots>\n")
endif()
configure_file(${packaging_dir}/${appstream_id}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${appstream_id}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${appstream_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the manual page and the changelog compressed, without a time stamp in the header
# so that the same sources give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_docs)
foreach(doc IN ITEMS masked-sprite.1 changelog)
  set(copy ${PROJECT_BINARY_DIR}/packaging/${doc})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${packaging_dir}/${doc} ${copy}
                     COMMAND ${GZIP_PROGRAM} -9nf ${copy}
                     DEPENDS ${packaging_dir}/${doc}
                     COMMENT "Compressing packaging/${doc}")
  list(APPEND compressed_docs ${copy}.gz)
endforeach()
add_custom_target(packaging-docs ALL DEPENDS ${compressed_docs})
install(FILES ${PROJECT_BINARY_DIR}/packaging/masked-sprite.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz ${packaging_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. It is a demonstration of raster compositing with no goal or score, so
# it belongs to section graphics and installs into /usr/bin (games would go to /usr/games).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME masked-sprite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackStrip.cmake)
set(CPACK_MASKED_SPRITE_STRIP ${CMAKE_STRIP})
set(CPACK_MASKED_SPRITE_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pink sprite moved over a photograph with the arrow keys")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "One window shows a photograph of a palm tree seen from below with a pink\n"
       "sprite composited over it through a mask, by a bitwise AND with the mask\n"
       "and a bitwise OR with the sprite. Holding an arrow key moves the sprite\n"
       "10 pixels every 10 ms in that direction; two keys held together move it\n"
       "diagonally. Two panels below the photograph show the sprite and its mask\n"
       "as they are.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "masked-sprite maintainers <maintainers@users.noreply.c-seed-dae64c4d.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are read off the program's own links by dpkg-shlibdeps (from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackChecks.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
