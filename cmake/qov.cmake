# qov_subsystem(<folder> [USES folders...] [REACHES_UP folders...] [DEPS libs...]):
# one static library per folder, qov_<name of the folder>, built from every
# .cpp in the folder (main.cpp excepted). USES names the lower folders whose
# code it may call: the libraries link downhill in one order, so a call into
# a folder it does not name does not link. REACHES_UP names the higher
# folders it still calls until that call goes through a service header of
# its own; each is listed in the README's layout section. DEPS names outside
# libraries.
function(qov_subsystem folder)
  cmake_parse_arguments(ARG "" "" "USES;REACHES_UP;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(lib qov_${folder})
  set(uses "")
  foreach(used ${ARG_USES})
    list(APPEND uses qov_${used})
  endforeach()
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${uses} ${ARG_DEPS})
  set(QOV_REACHES_UP_${folder} ${ARG_REACHES_UP} CACHE INTERNAL "")
endfunction()

# qov_finish_libraries(): once every folder is added, the calls that still
# run uphill are linked in (CMake repeats the libraries of such a cycle on
# the link line).
function(qov_finish_libraries)
  foreach(folder platform core karvo graphics ui sound net world car ai controls session screens program)
    foreach(higher ${QOV_REACHES_UP_${folder}})
      target_link_libraries(qov_${folder} PUBLIC qov_${higher})
    endforeach()
  endforeach()
endfunction()

# qov_test_folder(<folder> [DEPS libs...]): one test executable per folder of
# tests/, from every .cpp in it, each test registered with CTest.
function(qov_test_folder folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe qov_tests_${folder})
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  # GCC 12's optimiser warns inside libstdc++'s own inlined copies (a
  # std::string built by operator+, a std::vector from an initializer list)
  # in some test bodies at -O3: false alarms that name no line of ours. The
  # sanitizer build, which runs these tests, keeps every warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13 AND NOT QOV_SANITIZE)
    target_compile_options(${exe} PRIVATE -Wno-restrict -Wno-dangling-pointer -Wno-array-bounds
                           -Wno-stringop-overread)
  endif()
  gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       TEST_FILTER "-*.LongForm*"
                       PROPERTIES ENVIRONMENT "QOV_BUILD_DIR=${PROJECT_BINARY_DIR}"
                       DISCOVERY_TIMEOUT 60)
  # Tests named LongForm... are the long forms of others (whole tables, long
  # races): labelled "slow", which scripts/test.sh leaves out unless asked.
  gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       TEST_FILTER "*.LongForm*" TEST_LIST ${exe}_SLOW_TESTS
                       PROPERTIES ENVIRONMENT "QOV_BUILD_DIR=${PROJECT_BINARY_DIR}" LABELS slow
                       DISCOVERY_TIMEOUT 60)
endfunction()

# qov_profile_training(): in the profile-guided build (QOV_PROFILE=train),
# every object waits for the training run and compiles again when its
# counts change. The counts come from cmake/profile_training.cmake, which
# builds and runs the instrumented copy and lays each object's counts
# beside it; it touches the stamp only when some count changed, so an
# unchanged tree compiles nothing again.
function(qov_profile_training)
  if(NOT QOV_PROFILE STREQUAL "train")
    return()
  endif()
  set(stamp ${PROJECT_BINARY_DIR}/profile-train.stamp)
  add_custom_target(qov_profile_training
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${PROJECT_BINARY_DIR}
            -DSTAMP=${stamp} "-DGENERATOR=${CMAKE_GENERATOR}"
            -DCXX=${CMAKE_CXX_COMPILER} -DCC=${CMAKE_C_COMPILER}
            "-DLAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}" "-DMARCH=${QOV_MARCH}"
            -P ${PROJECT_SOURCE_DIR}/cmake/profile_training.cmake
    BYPRODUCTS ${stamp}
    COMMENT "Training the profile-guided build on the AI race"
    USES_TERMINAL VERBATIM)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        get_target_property(sources ${target} SOURCES)
        get_target_property(dir ${target} SOURCE_DIR)
        set(files "")
        foreach(source ${sources})
          if(NOT source MATCHES "\\$<")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
            list(APPEND files ${source})
          endif()
        endforeach()
        set_property(SOURCE ${files} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${stamp})
      endif()
    endforeach()
  endwhile()
endfunction()
