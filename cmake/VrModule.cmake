# vr_module(<target> <folder> DEPS <libs...>)
#   Builds <folder>/*.cpp (tests excluded) into the static library <target>;
#   <folder>/*_test.cpp become the test program <folder>_tests (see vr_module_tests).
set_property(GLOBAL PROPERTY VR_MODULES "")

#   WINDOW marks a library of window code: its tests get the window test
#   environment (offscreen platform, LSan suppressions of Qt's libraries).
function(vr_module target folder)
  cmake_parse_arguments(ARG "WINDOW" "" "DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(sources "")
  set(tests "")
  foreach(f ${all})
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    else()
      list(APPEND sources ${f})
    endif()
  endforeach()
  # A folder without code yet still makes a library, so that others can name it.
  if(NOT sources)
    set(stub ${CMAKE_BINARY_DIR}/stubs/${target}_empty.cpp)
    file(WRITE ${stub} "// empty module\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  string(REPLACE "/" "_" tname ${folder})
  set_property(GLOBAL APPEND PROPERTY VR_MODULES ${target})
  set_property(GLOBAL PROPERTY VR_TESTNAME_${target} ${tname})
  set_property(GLOBAL PROPERTY VR_TESTS_${target} ${tests})
  set_property(GLOBAL PROPERTY VR_WINDOW_${target} ${ARG_WINDOW})
endfunction()

function(vr_module_tests)
  get_property(mods GLOBAL PROPERTY VR_MODULES)
  foreach(target ${mods})
    get_property(tname GLOBAL PROPERTY VR_TESTNAME_${target})
    get_property(tests GLOBAL PROPERTY VR_TESTS_${target})
    if(NOT tests)
      continue()
    endif()
    add_executable(${tname}_tests ${tests})
    target_link_libraries(${tname}_tests PRIVATE ${target} vr_fixtures
      GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${tname}_tests PRIVATE VR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    get_property(window GLOBAL PROPERTY VR_WINDOW_${target})
    if(window)
      # Window tests start through `cmake -E env`, which gives them both
      # variables (a list in the ENVIRONMENT property does not survive test
      # discovery); discovery itself runs the same way.
      set_target_properties(${tname}_tests PROPERTIES CROSSCOMPILING_EMULATOR
        "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan_qt.supp")
    endif()
    gtest_discover_tests(${tname}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
