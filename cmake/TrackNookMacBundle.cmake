message(STATUS "macOS bundle settings not written yet")
