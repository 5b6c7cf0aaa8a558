# The CSV export's test reads its files back with an independent CSV parser.
if(TARGET core_csv_export_test)
  target_link_libraries(core_csv_export_test PRIVATE csv)
endif()
