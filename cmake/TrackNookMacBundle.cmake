# macOS: tracknook becomes TrackNook.app, with icon.png, assets/ and cacert.pem in
# Contents/Resources (where an installed build looks for them), an Info.plist carrying the
# version and the minimum macOS version, the icon as tracknook.icns, and the Qt frameworks
# copied in by macdeployqt at install time. Expects `resource_files` from TrackNookPackaging.

set(TRACKNOOK_BUNDLE_IDENTIFIER "com.quillory.tracknook" CACHE STRING "CFBundleIdentifier of the app")
set(TRACKNOOK_BUNDLE_EXECUTABLE "TrackNook")

# Written on every system, so that a configure anywhere checks the template.
configure_file("${PROJECT_SOURCE_DIR}/packaging/macos/Info.plist.in"
               "${CMAKE_CURRENT_BINARY_DIR}/packaging/Info.plist" @ONLY)

if(NOT APPLE)
  return()
endif()

set_target_properties(tracknook PROPERTIES
  MACOSX_BUNDLE TRUE
  OUTPUT_NAME "${TRACKNOOK_BUNDLE_EXECUTABLE}"
  MACOSX_BUNDLE_INFO_PLIST "${CMAKE_CURRENT_BINARY_DIR}/packaging/Info.plist")

# The icon set iconutil wants, scaled from the 512 px icon.png by sips.
set(iconset "${CMAKE_CURRENT_BINARY_DIR}/packaging/tracknook.iconset")
set(icns "${CMAKE_CURRENT_BINARY_DIR}/packaging/tracknook.icns")
set(scale_commands "")
foreach(size 16 32 128 256 512)
  math(EXPR double "${size} * 2")
  list(APPEND scale_commands
    COMMAND sips -z ${size} ${size} "${PROJECT_SOURCE_DIR}/icon.png" --out "${iconset}/icon_${size}x${size}.png"
    COMMAND sips -z ${double} ${double} "${PROJECT_SOURCE_DIR}/icon.png" --out "${iconset}/icon_${size}x${size}@2x.png")
endforeach()
add_custom_command(OUTPUT "${icns}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${iconset}"
  ${scale_commands}
  COMMAND iconutil -c icns "${iconset}" -o "${icns}"
  DEPENDS "${PROJECT_SOURCE_DIR}/icon.png"
  COMMENT "Making tracknook.icns"
  VERBATIM)

file(GLOB bundle_icons "${PROJECT_SOURCE_DIR}/assets/icons/*.svg")
target_sources(tracknook PRIVATE ${resource_files} "${icns}" ${bundle_icons})
set_source_files_properties(${resource_files} "${icns}" PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
set_source_files_properties(${bundle_icons} PROPERTIES MACOSX_PACKAGE_LOCATION Resources/assets/icons)
if(qt_translation_files)
  target_sources(tracknook PRIVATE ${qt_translation_files})
  set_source_files_properties(${qt_translation_files}
    PROPERTIES MACOSX_PACKAGE_LOCATION Resources/translations)
endif()

install(TARGETS tracknook BUNDLE DESTINATION .)
find_program(MACDEPLOYQT macdeployqt HINTS "${Qt6_DIR}/../../../bin" REQUIRED)
install(CODE "execute_process(COMMAND \"${MACDEPLOYQT}\" \"\${CMAKE_INSTALL_PREFIX}/${TRACKNOOK_BUNDLE_EXECUTABLE}.app\" COMMAND_ERROR_IS_FATAL ANY)")
set(CPACK_GENERATOR "DragNDrop")
