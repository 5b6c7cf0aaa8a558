# The CSV export's test reads its files back with an independent CSV parser (libcsv-dev).
if(TARGET core_csv_export_test)
  find_library(LIBCSV_LIBRARY csv REQUIRED)
  find_path(LIBCSV_INCLUDE_DIR csv.h REQUIRED)
  target_include_directories(core_csv_export_test PRIVATE ${LIBCSV_INCLUDE_DIR})
  target_link_libraries(core_csv_export_test PRIVATE ${LIBCSV_LIBRARY})
endif()
