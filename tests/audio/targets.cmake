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

# A real sync or analysis batch in a process of its own, for the tests that kill it midway.
add_executable(catalogue_writer_child audio/catalogue_writer_child.cpp)
target_link_libraries(catalogue_writer_child PRIVATE tracknook_audio)
if(TARGET audio_crash_consistency_test)
  add_dependencies(audio_crash_consistency_test catalogue_writer_child fake_analysis_child)
  target_compile_definitions(audio_crash_consistency_test PRIVATE
    CATALOGUE_WRITER_CHILD="$<TARGET_FILE:catalogue_writer_child>"
    FAKE_ANALYSIS_CHILD="$<TARGET_FILE:fake_analysis_child>")
endif()
