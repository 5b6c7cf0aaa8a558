# Run by CPack before it builds a package: refuses a development configuration, whose executable
# would look for its resources in the working directory and the build machine's source tree.
if(NOT CPACK_TRACKNOOK_PACKAGED)
  message(FATAL_ERROR "Packages need an installed-layout build: configure with -DTRACKNOOK_PACKAGED=ON")
endif()
