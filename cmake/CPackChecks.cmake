# Read by cpack before each generator. Without dpkg-shlibdeps CPack would still make the Debian
# package, silently without its dependencies, and apt would install a program that cannot start.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(MASKED_SPRITE_SHLIBDEPS dpkg-shlibdeps)
  if(NOT MASKED_SPRITE_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to find the "
                        "package's dependencies")
  endif()
endif()
