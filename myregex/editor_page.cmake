# The regex editor page: the pages and their static folders, built into
# <build>/myregex/templates beside the program. The drawing library comes from
# the npm registry at the version the committed lock file pins, and is copied
# into both static folders; the page loads nothing from anywhere else.
find_program(NPM_EXECUTABLE npm REQUIRED)

set(EDITOR_SRC ${CMAKE_SOURCE_DIR}/myregex)
set(EDITOR_NPM ${CMAKE_BINARY_DIR}/editor-npm)
set(EDITOR_OUT ${CMAKE_BINARY_DIR}/myregex/templates)
set(EDITOR_LIB ${EDITOR_NPM}/node_modules/@antv/x6/dist/x6.min.js)

add_custom_command(OUTPUT ${EDITOR_LIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${EDITOR_NPM}
  COMMAND ${CMAKE_COMMAND} -E copy ${EDITOR_SRC}/web/package.json ${EDITOR_SRC}/web/package-lock.json ${EDITOR_NPM}
  COMMAND ${NPM_EXECUTABLE} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${EDITOR_LIB}
  WORKING_DIRECTORY ${EDITOR_NPM}
  DEPENDS ${EDITOR_SRC}/web/package.json ${EDITOR_SRC}/web/package-lock.json
  COMMENT "Installing the editor page's drawing library (npm ci)"
  VERBATIM)

set(EDITOR_OUTPUTS ${EDITOR_OUT}/index.html ${EDITOR_OUT}/index_en.html)
set(EDITOR_COPIES)
foreach(folder static static_en)
  list(APPEND EDITOR_OUTPUTS ${EDITOR_OUT}/${folder}/x6.min.js ${EDITOR_OUT}/${folder}/x6.LICENSE.txt
       ${EDITOR_OUT}/${folder}/editor.js ${EDITOR_OUT}/${folder}/editor.css)
  list(APPEND EDITOR_COPIES
    COMMAND ${CMAKE_COMMAND} -E make_directory ${EDITOR_OUT}/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${EDITOR_LIB} ${EDITOR_OUT}/${folder}/x6.min.js
    COMMAND ${CMAKE_COMMAND} -E copy ${EDITOR_NPM}/node_modules/@antv/x6/LICENSE ${EDITOR_OUT}/${folder}/x6.LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${EDITOR_SRC}/web/editor.js ${EDITOR_SRC}/web/editor.css ${EDITOR_OUT}/${folder})
endforeach()
add_custom_command(OUTPUT ${EDITOR_OUTPUTS}
  ${EDITOR_COPIES}
  COMMAND ${CMAKE_COMMAND} -E copy ${EDITOR_SRC}/templates/index.html ${EDITOR_SRC}/templates/index_en.html ${EDITOR_OUT}
  DEPENDS ${EDITOR_LIB} ${EDITOR_SRC}/web/editor.js ${EDITOR_SRC}/web/editor.css
          ${EDITOR_SRC}/templates/index.html ${EDITOR_SRC}/templates/index_en.html
  COMMENT "Bundling the regex editor page"
  VERBATIM)
add_custom_target(editor_page ALL DEPENDS ${EDITOR_OUTPUTS})
