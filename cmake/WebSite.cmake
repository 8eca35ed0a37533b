# The browser build, included where the program is defined: links it for the page in
# packaging/web/ and puts the page, the loader (.js) and the module (.wasm) together in
# build-web/site/, which is the whole site; and the same for the program with a damaged floor
# photograph (cut off in its picture data) in build-web/site-damaged/, for the tests of how a
# failure at start-up is shown.

# The page never blocks: the browser backend runs the event loop from its own callbacks, and the
# program's main returns with the runtime alive (Emscripten's default), so nothing needs
# Asyncify. The C++ exceptions that carry errors up are WebAssembly's own, which cost nothing
# until one is thrown (Emscripten's JavaScript ones send every call that may throw through a
# JavaScript trampoline); with bulk memory every copy is one instruction, and SIMD lets the
# compiler take four pixels at a time. The web preset compiles with the same options; every
# browser the page is for has them. TurboJPEG's setjmp and longjmp are WebAssembly's exceptions
# too, as scripts/build-deps.sh web builds it.
set(MASKED_SPRITE_WEB_LINK_OPTIONS -fwasm-exceptions -sSUPPORT_LONGJMP=wasm -mbulk-memory
    -msimd128 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web)

# Makes TARGET's .js and .wasm land in ${CMAKE_BINARY_DIR}/SITE beside the page.
function(masked_sprite_web_site TARGET SITE)
  set(dir ${CMAKE_BINARY_DIR}/${SITE})
  target_link_options(${TARGET} PRIVATE ${MASKED_SPRITE_WEB_LINK_OPTIONS})
  set_target_properties(${TARGET} PROPERTIES OUTPUT_NAME masked-sprite RUNTIME_OUTPUT_DIRECTORY
                                             ${dir})
  # Copied at build time, so that an edit of the page needs no new configure (nor a new link).
  set(page ${PROJECT_SOURCE_DIR}/packaging/web/index.html)
  set(icon ${PROJECT_SOURCE_DIR}/packaging/masked-sprite-64.png)
  add_custom_command(
    OUTPUT ${dir}/index.html ${dir}/icon.png
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${dir}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${icon} ${dir}/icon.png
    DEPENDS ${page} ${icon}
    COMMENT "Copying the page into ${SITE}/"
    VERBATIM)
  add_custom_target(${TARGET}-page DEPENDS ${dir}/index.html ${dir}/icon.png)
  add_dependencies(${TARGET} ${TARGET}-page)
endfunction()

masked_sprite_web_site(masked-sprite site)
masked_sprite_web_site(masked-sprite-damaged site-damaged)
