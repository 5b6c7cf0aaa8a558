# The fake analysis child: the real analysis-process start and loop with an analysis that crashes,
# hangs, answers garbage or probes its box on marked file names; built without and with the
# sandbox.
add_executable(fake_analysis_child audio/fake_analysis_child.cpp)
target_link_libraries(fake_analysis_child PRIVATE tracknook_audio)
add_executable(sandboxed_analysis_child audio/fake_analysis_child.cpp)
target_link_libraries(sandboxed_analysis_child PRIVATE tracknook_audio)
target_compile_definitions(sandboxed_analysis_child PRIVATE FAKE_CHILD_SANDBOXED=1)

foreach(test audio_analysis_process_test audio_analyze_worker_test audio_analysis_containment_test
        audio_contents_worker_test audio_preview_stream_test)
  if(TARGET ${test})
    add_dependencies(${test} fake_analysis_child sandboxed_analysis_child)
    target_compile_definitions(${test} PRIVATE
      FAKE_ANALYSIS_CHILD="$<TARGET_FILE:fake_analysis_child>"
      SANDBOXED_ANALYSIS_CHILD="$<TARGET_FILE:sandboxed_analysis_child>")
  endif()
endforeach()

# The project-file readers' tests write their fixtures with the libraries the readers use.
foreach(test audio_ableton_set_test audio_flp_tempo_test audio_logic_metadata_test
        audio_stated_values_test audio_analysis_process_test audio_analyze_worker_test
        audio_project_contents_test audio_contents_worker_test)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE ZLIB::ZLIB PkgConfig::PLIST)
  endif()
endforeach()
if(TARGET audio_analysis_containment_test AND TARGET PkgConfig::SECCOMP)
  # The test gives one thread a filter of its own to stand for a kernel without the sandbox.
  target_link_libraries(audio_analysis_containment_test PRIVATE PkgConfig::SECCOMP)
endif()

# A real sync or analysis batch in a process of its own, for the tests that kill it midway.
add_executable(catalogue_writer_child audio/catalogue_writer_child.cpp)
target_link_libraries(catalogue_writer_child PRIVATE tracknook_audio)
if(TARGET audio_crash_consistency_test)
  add_dependencies(audio_crash_consistency_test catalogue_writer_child fake_analysis_child)
  target_compile_definitions(audio_crash_consistency_test PRIVATE
    CATALOGUE_WRITER_CHILD="$<TARGET_FILE:catalogue_writer_child>"
    FAKE_ANALYSIS_CHILD="$<TARGET_FILE:fake_analysis_child>")
endif()

# The real program started as the analysis process, with its sandbox.
if(TARGET audio_analysis_sandbox_linux_test)
  add_dependencies(audio_analysis_sandbox_linux_test tracknook)
  target_compile_definitions(audio_analysis_sandbox_linux_test PRIVATE
    TRACKNOOK_PROGRAM="$<TARGET_FILE:tracknook>")
  target_link_libraries(audio_analysis_sandbox_linux_test PRIVATE ZLIB::ZLIB PkgConfig::PLIST)
endif()
