# What `cmake --install` puts in place (the program, its desktop entry, icons, AppStream
# metadata, manual page, changelog and copyright) and the Debian package CPack makes of it.

# A plain `cmake --install` puts the program in place stripped, as a package does: the build's
# debugging information triples its size and is of no use to whoever runs it. The option keeps
# it; so does `cmake -DCMAKE_INSTALL_DO_STRIP=OFF -P cmake_install.cmake`. This runs before
# every install rule, so they all see it.
option(MASKED_SPRITE_INSTALL_STRIPPED "Strip the program that cmake --install puts in place" ON)
install(CODE "
  if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)
    set(CMAKE_INSTALL_DO_STRIP ${MASKED_SPRITE_INSTALL_STRIPPED})
  endif()")

# Windows gets a zip of its own instead, and none of the Linux desktop's files.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

include(GNUInstallDirs)

# The project has no web site of its own yet: the metadata names a home page and a screenshot
# (whose image must be a web address) only where they are given, and is valid without them.
set(MASKED_SPRITE_SCREENSHOT_URL "" CACHE STRING
    "The https address at which docs/screenshot.png is published, for the AppStream metadata")
set(MASKED_SPRITE_HOMEPAGE_URL "" CACHE STRING
    "The project's home page, for the AppStream metadata")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(staged_dir ${PROJECT_BINARY_DIR}/packaging)
set(app_id ${MASKED_SPRITE_APP_ID})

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
# The desktop entry, its icons and the metadata all bear the app id, by which desktops match
# them to the window.
configure_file(${packaging_dir}/masked-sprite.desktop.in ${staged_dir}/${app_id}.desktop @ONLY)
install(FILES ${staged_dir}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/masked-sprite.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps
        RENAME ${app_id}.xpm)
# The theme's PNG sizes are the ones tools/IconSets.cpp writes.
file(GLOB theme_icons RELATIVE ${packaging_dir} ${packaging_dir}/masked-sprite-*.png)
foreach(icon IN LISTS theme_icons)
  string(REGEX REPLACE "^masked-sprite-([0-9]+)\\.png$" "\\1" size "${icon}")
  install(FILES ${packaging_dir}/${icon}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${app_id}.png)
endforeach()
install(FILES ${packaging_dir}/masked-sprite.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${app_id}.svg)

set(MASKED_SPRITE_METAINFO_EXTRAS "")
if(MASKED_SPRITE_SCREENSHOT_URL)
  string(CONCAT MASKED_SPRITE_METAINFO_EXTRAS
         "  <screenshots>\n"
         "    <screenshot type=\"default\">\n"
         "      <caption>The window after start-up</caption>\n"
         "      <image>${MASKED_SPRITE_SCREENSHOT_URL}</image>\n"
         "    </screenshot>\n"
         "  </screenshots>\n")
endif()
if(MASKED_SPRITE_HOMEPAGE_URL)
  string(APPEND MASKED_SPRITE_METAINFO_EXTRAS
         "  <url type=\"homepage\">${MASKED_SPRITE_HOMEPAGE_URL}</url>\n")
endif()
# AppStream 1.0 names the developer in <developer>, which 0.16 (Debian 12) does not know, and
# calls 0.16's <developer_name> deprecated: the metadata takes the form of the AppStream it is
# built with, and 1.0's where there is none.
find_program(MASKED_SPRITE_APPSTREAMCLI appstreamcli)
set(appstream_version 1.0)
if(MASKED_SPRITE_APPSTREAMCLI)
  execute_process(COMMAND ${MASKED_SPRITE_APPSTREAMCLI} --version OUTPUT_VARIABLE said ERROR_QUIET)
  if(said MATCHES "AppStream version: ([0-9.]+)")
    set(appstream_version ${CMAKE_MATCH_1})
  endif()
endif()
if(appstream_version VERSION_LESS 1.0)
  set(MASKED_SPRITE_METAINFO_DEVELOPER "  <developer_name>${MASKED_SPRITE_AUTHORS}</developer_name>")
else()
  # The developer's id is the app id's domain.
  string(REGEX REPLACE "\\.[^.]+$" "" developer_id "${app_id}")
  string(CONCAT MASKED_SPRITE_METAINFO_DEVELOPER
         "  <developer id=\"${developer_id}\">\n"
         "    <name>${MASKED_SPRITE_AUTHORS}</name>\n"
         "  </developer>")
endif()
configure_file(${packaging_dir}/masked-sprite.metainfo.xml.in
               ${staged_dir}/${app_id}.metainfo.xml @ONLY)
install(FILES ${staged_dir}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The project has no address of its own, so the package's maintainer is whoever builds it,
# named as Debian's own tools (dch, debmake) take it: DEBFULLNAME and DEBEMAIL, read at each
# configure, unless MASKED_SPRITE_MAINTAINER names someone.
set(MASKED_SPRITE_MAINTAINER "" CACHE STRING
    "The Debian package's maintainer, \"Name <address>\"; empty takes DEBFULLNAME and DEBEMAIL")
set(maintainer "${MASKED_SPRITE_MAINTAINER}")
if(NOT maintainer AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<")
    set(maintainer "$ENV{DEBEMAIL}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
endif()
# The changelog's entry is signed by the package's maintainer; an install that is no package
# names the authors without an address.
if(maintainer)
  set(MASKED_SPRITE_CHANGELOG_SIGNATURE "${maintainer}")
else()
  set(MASKED_SPRITE_CHANGELOG_SIGNATURE "${MASKED_SPRITE_AUTHORS}")
endif()
configure_file(${packaging_dir}/changelog.in ${staged_dir}/changelog.txt @ONLY)

# Debian wants the manual page and the changelog compressed, without a time stamp in the header
# so that the same sources give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_docs)
foreach(doc IN ITEMS masked-sprite.1 changelog)
  set(copy ${PROJECT_BINARY_DIR}/packaging/${doc})
  if(doc STREQUAL "changelog")
    set(from ${staged_dir}/changelog.txt)
  else()
    set(from ${packaging_dir}/${doc})
  endif()
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${from} ${copy}
                     COMMAND ${GZIP_PROGRAM} -9nf ${copy}
                     DEPENDS ${from}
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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are read off the program's own links by dpkg-shlibdeps (from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackChecks.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
