# Install layout and packages of the tracknook executable.
#
#   Linux:   <prefix>/bin/tracknook, <prefix>/share/tracknook/{icon.png,assets,cacert.pem},
#            the desktop entry and the hicolor icons; CPack builds a .deb.
#   Windows: tracknook.exe with icon.png, assets/, translations/ and cacert.pem beside it
#            (windeployqt adds Qt).
#   macOS:   TrackNook.app with the resources in Contents/Resources (macdeployqt adds Qt).
#   Qt's own Chinese texts: translations/qtbase_zh_CN.qm there; on Linux Debian's package.
#
# Only a build configured with TRACKNOOK_PACKAGED=ON looks for its resources there.

set(TRACKNOOK_CA_BUNDLE "" CACHE FILEPATH
    "PEM file shipped as cacert.pem; when set it replaces the system trust store for the update check")
if(TRACKNOOK_CA_BUNDLE)
  if(NOT EXISTS "${TRACKNOOK_CA_BUNDLE}")
    message(FATAL_ERROR "TRACKNOOK_CA_BUNDLE names no file: ${TRACKNOOK_CA_BUNDLE}")
  endif()
  file(STRINGS "${TRACKNOOK_CA_BUNDLE}" ca_bundle_begin LIMIT_COUNT 1 REGEX "-----BEGIN CERTIFICATE-----")
  if(NOT ca_bundle_begin)
    message(FATAL_ERROR "TRACKNOOK_CA_BUNDLE holds no PEM certificate: ${TRACKNOOK_CA_BUNDLE}")
  endif()
endif()

# The version shown in the window must be the one the package carries.
file(STRINGS "${PROJECT_SOURCE_DIR}/src/core/version.h" version_lines
     REGEX "inline const QString (APP|BUILD|MIN_MACOS)_VERSION")
string(REGEX MATCH "APP_VERSION = QStringLiteral\\(\"([^\"]+)\"\\)" _ "${version_lines}")
set(TRACKNOOK_APP_VERSION "${CMAKE_MATCH_1}")
string(REGEX MATCH "BUILD_VERSION = QStringLiteral\\(\"([^\"]+)\"\\)" _ "${version_lines}")
set(TRACKNOOK_BUILD_VERSION "${CMAKE_MATCH_1}")
string(REGEX MATCH "MIN_MACOS_VERSION = QStringLiteral\\(\"([^\"]+)\"\\)" _ "${version_lines}")
set(TRACKNOOK_MIN_MACOS_VERSION "${CMAKE_MATCH_1}")
if(NOT TRACKNOOK_MIN_MACOS_VERSION STREQUAL CMAKE_OSX_DEPLOYMENT_TARGET)
  message(FATAL_ERROR "MIN_MACOS_VERSION in src/core/version.h (${TRACKNOOK_MIN_MACOS_VERSION}) "
                      "differs from CMAKE_OSX_DEPLOYMENT_TARGET (${CMAKE_OSX_DEPLOYMENT_TARGET})")
endif()
if(NOT TRACKNOOK_APP_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "APP_VERSION in src/core/version.h (${TRACKNOOK_APP_VERSION}) differs from "
                      "the project version in CMakeLists.txt (${PROJECT_VERSION})")
endif()

set(resource_files "${PROJECT_SOURCE_DIR}/icon.png")
if(TRACKNOOK_CA_BUNDLE)
  configure_file("${TRACKNOOK_CA_BUNDLE}" "${CMAKE_CURRENT_BINARY_DIR}/packaging/cacert.pem" COPYONLY)
  list(APPEND resource_files "${CMAKE_CURRENT_BINARY_DIR}/packaging/cacert.pem")
endif()

# Qt's own texts (OK, Cancel, Yes, No, the file and folder choosers) in Chinese. Debian installs
# them with qt6-translations-l10n where Qt looks for them; the macOS and Windows layouts carry
# the file in translations/ beside the other resources.
set(qt_translation_files "")
if(TARGET Qt6::qmake)
  get_target_property(qt_qmake Qt6::qmake IMPORTED_LOCATION)
  execute_process(COMMAND "${qt_qmake}" -query QT_INSTALL_TRANSLATIONS
                  OUTPUT_VARIABLE qt_translations_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE qt_query_result)
  if(qt_query_result EQUAL 0 AND EXISTS "${qt_translations_dir}/qtbase_zh_CN.qm")
    set(qt_translation_files "${qt_translations_dir}/qtbase_zh_CN.qm")
  endif()
endif()
if(NOT qt_translation_files AND (APPLE OR WIN32))
  message(WARNING "qtbase_zh_CN.qm not found: the package's Qt dialogs stay in English in Chinese")
endif()

include(TrackNookMacBundle)
if(APPLE)
  # TrackNookMacBundle has laid out and deploys the bundle.
elseif(WIN32)
  install(TARGETS tracknook RUNTIME DESTINATION .)
  install(FILES ${resource_files} DESTINATION .)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets" DESTINATION .)
  install(FILES ${qt_translation_files} DESTINATION translations)
  # windeployqt copies the Qt libraries and plugins (platform, image formats, TLS) beside it.
  find_program(WINDEPLOYQT windeployqt HINTS "${Qt6_DIR}/../../../bin" REQUIRED)
  install(CODE "execute_process(COMMAND \"${WINDEPLOYQT}\" --no-translations \"\${CMAKE_INSTALL_PREFIX}/tracknook.exe\" COMMAND_ERROR_IS_FATAL ANY)")
  set(CPACK_GENERATOR "ZIP")
else()
  include(GNUInstallDirs)
  set(resource_dir "${CMAKE_INSTALL_DATADIR}/tracknook")
  install(TARGETS tracknook RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES ${resource_files} DESTINATION "${resource_dir}")
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets" DESTINATION "${resource_dir}")
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/tracknook.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

  # The theme's icon sizes, scaled from the 512 px icon.png by ImageMagick.
  find_program(IMAGEMAGICK_CONVERT NAMES magick convert REQUIRED)
  set(icon_outputs "")
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(icon "${CMAKE_CURRENT_BINARY_DIR}/packaging/hicolor/${size}x${size}/apps/tracknook.png")
    add_custom_command(OUTPUT "${icon}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/packaging/hicolor/${size}x${size}/apps"
      COMMAND "${IMAGEMAGICK_CONVERT}" "${PROJECT_SOURCE_DIR}/icon.png" -resize "${size}x${size}" -strip "${icon}"
      DEPENDS "${PROJECT_SOURCE_DIR}/icon.png"
      COMMENT "Scaling icon.png to ${size}x${size}"
      VERBATIM)
    list(APPEND icon_outputs "${icon}")
  endforeach()
  add_custom_target(tracknook_theme_icons ALL DEPENDS ${icon_outputs})
  install(DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/packaging/hicolor"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")

  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillory <support@quillory.example.com>")
  set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${TRACKNOOK_BUILD_VERSION}")
  # dpkg-shlibdeps finds the linked libraries; the Qt platform plugins are loaded at run time,
  # so their package is named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # Qt's own buttons and choosers in Chinese (qtbase_zh_CN.qm in Qt's translations folder).
  # The faces that stand in for the macOS system font (install_font_substitutes); without them
  # the window still works, in the desktop's fallback face.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "fonts-lato, fonts-liberation2, fonts-wqy-microhei, qt6-translations-l10n")
endif()

set(CPACK_PACKAGE_NAME "tracknook")
set(CPACK_PACKAGE_VENDOR "Quillory")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Catalogue of DAW projects with tempo and key estimation")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "TrackNook keeps one row per DAW project (Logic, Ableton, Bitwig, Pro Tools, Cubase, FL Studio) "
  "found below the folders you name, with your own status, context, notes, BPM and key, and "
  "estimates tempo and key from each project's exported audio in an isolated child process.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "TrackNook")
set(CPACK_STRIP_FILES ON)
# A package built from a development configuration would look for its icons in this source tree.
set(CPACK_TRACKNOOK_PACKAGED "${TRACKNOOK_PACKAGED}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/TrackNookPackageCheck.cmake")
include(CPack)
