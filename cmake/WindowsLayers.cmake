# The Windows build: platform, kernel and pack, and their tests run under Wine.
# The programs carry their C and C++ run-times, so Wine needs no DLL beside them.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows headers: no min/max macros, and the wide API.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)

add_subdirectory(src/platform)
add_subdirectory(src/kernel)
add_subdirectory(src/pack)

if(VELKA2_TESTS)
  enable_testing()
  # GoogleTest from Debian's source package, built with this toolchain.
  set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(VELKA2_TEST_DIRS "platform;kernel;support;pack" CACHE STRING "Test folders to build")
  add_subdirectory(tests)
endif()
