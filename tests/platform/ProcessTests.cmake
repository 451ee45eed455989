# Process start, file-in-use check, display modes and crash report of the platform layer.
add_executable(process_probe ${CMAKE_CURRENT_SOURCE_DIR}/ProcessProbe.cpp)
velka2_test(platform_process_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProcessTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/DisplayTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/CrashReportTest.cpp
  LIBS platform)
target_include_directories(platform_process_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(platform_process_tests PRIVATE
  PROCESS_PROBE="$<TARGET_FILE:process_probe>")
add_dependencies(platform_process_tests process_probe)
