# qov_subsystem(<folder> [DEPS libs...]): one static library per folder,
# built from every .cpp in the folder (main.cpp excepted). DEPS names outside
# libraries only. The subsystems call each other both ways (start-up calls the
# graphics services, graphics reads the configuration), so executables link
# them all at once through qov_all, as one group the linker rescans.
set(QOV_ALL_LIBS "" CACHE INTERNAL "")
function(qov_subsystem folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(lib qov_${folder})
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} PUBLIC ${ARG_DEPS})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${ARG_DEPS})
  endif()
  set(QOV_ALL_LIBS ${QOV_ALL_LIBS} ${lib} CACHE INTERNAL "")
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
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} qov_testing GTest::gtest GTest::gmock GTest::gtest_main)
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

# qov_finish_libraries(): defines qov_all once every folder is added.
function(qov_finish_libraries)
  set(real "")
  foreach(lib ${QOV_ALL_LIBS})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND real ${lib})
    endif()
  endforeach()
  list(JOIN real "," joined)
  add_library(qov_all INTERFACE)
  target_include_directories(qov_all INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(qov_all INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
endfunction()
