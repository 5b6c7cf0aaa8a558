# Window tests that run real analysis batches use the fake analysis child of the audio tests.
foreach(test ui_analysis_controls_test ui_contents_reading_test ui_preview_test)
  if(TARGET ${test})
    add_dependencies(${test} fake_analysis_child)
    target_compile_definitions(${test} PRIVATE
      FAKE_ANALYSIS_CHILD="$<TARGET_FILE:fake_analysis_child>")
  endif()
endforeach()
