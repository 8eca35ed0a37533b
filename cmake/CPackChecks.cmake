# Read by cpack before each generator. Without dpkg-shlibdeps CPack would still make the Debian
# package, silently without its dependencies, and apt would install a program that cannot start.
# A package needs a maintainer with an address, and the project has none to give.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
    message(FATAL_ERROR "The package's maintainer is whoever builds it: set DEBFULLNAME and "
                        "DEBEMAIL (as for dch) and configure again, or give "
                        "-DMASKED_SPRITE_MAINTAINER=\"Name <address>\"")
  endif()
  find_program(MASKED_SPRITE_SHLIBDEPS dpkg-shlibdeps)
  if(NOT MASKED_SPRITE_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to find the "
                        "package's dependencies")
  endif()
endif()
