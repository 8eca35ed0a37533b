# The Windows zip and installer: the program, a README for Windows users, the program's licence
# and those of the libraries built into it; the zip in one folder that runs where it is
# unpacked, the installer for the user who runs it (packaging/windows/NSIS.template.in).
set(windows_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
set(staged ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS masked-sprite RUNTIME DESTINATION .)

# Text files with Windows line ends, for every editor there.
configure_file(${windows_dir}/README.txt ${staged}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${staged}/LICENSE.txt COPYONLY)
install(FILES ${staged}/README.txt ${staged}/LICENSE.txt DESTINATION .)
# The installer's licence page shows the program's own licence, which the user accepts.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${staged}/license-page.txt @ONLY NEWLINE_STYLE CRLF)

# SDL3's and libjpeg-turbo's own licence texts, as their builds by scripts/build-deps.sh
# installed them from Debian's source packages; the IJG's README holds the IJG licence that
# libjpeg-turbo's LICENSE.md refers to.
set(licenses
    "share/licenses/SDL3/LICENSE.txt" SDL3.txt
    "share/doc/libjpeg-turbo/LICENSE.md" libjpeg-turbo.md
    "share/doc/libjpeg-turbo/README.ijg" libjpeg-turbo-ijg.txt)
while(licenses)
  list(POP_FRONT licenses from to)
  set(file "${MASKED_SPRITE_DEPS_PREFIX}/${from}")
  if(NOT MASKED_SPRITE_DEPS_PREFIX OR NOT EXISTS "${file}")
    message(FATAL_ERROR "The zip needs ${from} from the libraries' prefix, and there is no "
                        "${file}: build them with scripts/build-deps.sh windows")
  endif()
  configure_file("${file}" ${staged}/licenses/${to} COPYONLY)
  install(FILES ${staged}/licenses/${to} DESTINATION licenses)
endwhile()

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME masked-sprite)
set(CPACK_PACKAGE_VENDOR "${MASKED_SPRITE_AUTHORS}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME masked-sprite-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_STRIP_FILES ON)
# The installer is made from the project's own script, which CPack finds in its module path.
set(CPACK_MODULE_PATH ${windows_dir})
set(CPACK_RESOURCE_FILE_LICENSE ${staged}/license-page.txt)
set(CPACK_MASKED_SPRITE_DISPLAY_NAME "Masked Sprite")
set(CPACK_MASKED_SPRITE_ICON ${windows_dir}/masked-sprite.ico)
include(CPack)
