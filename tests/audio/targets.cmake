# The fake analysis child: the real analysis-process start and loop with an analysis that crashes,
# hangs or answers garbage on marked file names.
add_executable(fake_analysis_child audio/fake_analysis_child.cpp)
target_link_libraries(fake_analysis_child PRIVATE tracknook_audio)

foreach(test audio_analysis_process_test audio_analyze_worker_test)
  if(TARGET ${test})
    add_dependencies(${test} fake_analysis_child)
    target_compile_definitions(${test} PRIVATE
      FAKE_ANALYSIS_CHILD="$<TARGET_FILE:fake_analysis_child>")
  endif()
endforeach()

# The project-file readers' tests write their fixtures with the libraries the readers use.
foreach(test audio_ableton_set_test audio_flp_tempo_test audio_logic_metadata_test
        audio_stated_values_test audio_analysis_process_test audio_analyze_worker_test)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE ZLIB::ZLIB PkgConfig::PLIST)
  endif()
endforeach()
