# Run by cpack on the staged files before it packs them. Plain stripping keeps the compilers'
# identification in .comment and the .note section; Debian's own tools drop them, and so does
# this, so that the packaged program holds nothing it does not need.
file(GLOB programs
     "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_MASKED_SPRITE_BINDIR}/*")
if(NOT programs)
  message(FATAL_ERROR "no program staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_MASKED_SPRITE_STRIP} --remove-section=.comment
                          --remove-section=.note ${program}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
