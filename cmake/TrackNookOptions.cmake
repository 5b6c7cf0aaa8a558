# One INTERFACE target that every TrackNook target links: language level, warnings, Qt settings.
add_library(tracknook_options INTERFACE)
target_compile_features(tracknook_options INTERFACE cxx_std_20)
target_compile_options(tracknook_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wall -Wextra>
  $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8>)
target_compile_definitions(tracknook_options INTERFACE
  QT_NO_KEYWORDS
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_UP_TO=0x060000)
