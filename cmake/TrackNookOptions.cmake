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

# A checked build for the test command: AddressSanitizer and UndefinedBehaviorSanitizer on every
# target, any undefined behaviour fatal. With TRACKNOOK_FUZZ (clang only) the code is also
# instrumented for libFuzzer and the fuzz targets under fuzz/ are built.
option(TRACKNOOK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TRACKNOOK_FUZZ "Build the libFuzzer targets (clang, implies TRACKNOOK_SANITIZE)" OFF)
if(TRACKNOOK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TRACKNOOK_FUZZ needs clang (CXX=clang++)")
  endif()
  set(TRACKNOOK_SANITIZE ON)
endif()
if(TRACKNOOK_SANITIZE)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})
  if(TRACKNOOK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
