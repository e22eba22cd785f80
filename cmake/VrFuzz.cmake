# Fuzz targets: tests/fuzz/<reader>_fuzz.cpp defines LLVMFuzzerTestOneInput.
# Each becomes <reader>_fuzz_replay, which ctest runs as fuzz_<reader> over
# the seed corpus tests/fuzz/corpus/<reader>/. With VR_FUZZ=ON (clang) each
# also becomes a libFuzzer binary <reader>_fuzzer for fuzzing by hand. An
# optional tests/fuzz/<reader>_fuzz_seeds.cpp becomes <reader>_fuzz_seeds,
# the program that writes the seed corpus.
option(VR_FUZZ "Build libFuzzer binaries of the fuzz targets (clang only)" OFF)

function(vr_fuzz_targets)
  if(VR_FUZZ)
    # Coverage of the engine's own code guides the fuzzer.
    get_property(mods GLOBAL PROPERTY VR_MODULES)
    foreach(m ${mods})
      target_compile_options(${m} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" reader ${name})
    add_executable(${name}_replay ${src} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE vrengine vr_fixtures)
    add_test(NAME fuzz_${reader}
             COMMAND ${name}_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${reader})
    if(VR_FUZZ)
      add_executable(${reader}_fuzzer ${src})
      target_compile_options(${reader}_fuzzer PRIVATE -fsanitize=fuzzer)
      target_link_options(${reader}_fuzzer PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${reader}_fuzzer PRIVATE vrengine vr_fixtures)
    endif()
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_seeds.cpp)
      add_executable(${name}_seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_seeds.cpp)
      target_link_libraries(${name}_seeds PRIVATE vrengine vr_fixtures)
    endif()
  endforeach()
endfunction()
