# The browser build: links a program for the page in packaging/web/ and puts the page, the
# loader (.js) and the module (.wasm) together in one folder, which is the whole site.

# The event loop blocks in its wait, which the browser does not allow: Asyncify lets the program
# sleep there and the page run on. The C++ exceptions that carry errors up need -fexceptions
# at link time too (the web preset compiles with it). The page sets SDL's hints through ENV.
set(MASKED_SPRITE_WEB_LINK_OPTIONS -fexceptions -sASYNCIFY -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=ENV)

# Makes TARGET's .js and .wasm land in ${CMAKE_BINARY_DIR}/SITE beside the page.
function(masked_sprite_web_site TARGET SITE)
  set(dir ${CMAKE_BINARY_DIR}/${SITE})
  target_link_options(${TARGET} PRIVATE ${MASKED_SPRITE_WEB_LINK_OPTIONS})
  set_target_properties(${TARGET} PROPERTIES OUTPUT_NAME masked-sprite RUNTIME_OUTPUT_DIRECTORY
                                             ${dir})
  # Copied at build time, so that an edit of the page needs no new configure.
  add_custom_command(
    TARGET ${TARGET} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/packaging/web/index.html
            ${dir}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/packaging/masked-sprite-64.png
            ${dir}/icon.png
    VERBATIM)
  set_property(TARGET ${TARGET} APPEND PROPERTY LINK_DEPENDS
                                                ${PROJECT_SOURCE_DIR}/packaging/web/index.html)
endfunction()
