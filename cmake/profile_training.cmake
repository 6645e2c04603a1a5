# The profile-guided release's training (cmake -P, run by the build): builds
# the benchmarks instrumented in BUILD-profile-train, runs the AI race of
# 24 cars on one physics thread there (the benchmark's fixed two races of
# 30 s: on one thread the counts are the same at every run, where more
# threads would give counts that vary with their timing), and lays each
# object's counts beside the release's object of the same source, where
# the compiler and the compiler cache look for them. STAMP is touched only
# when a count changed.
#   -DSOURCE= -DBUILD= -DSTAMP= -DGENERATOR= -DCXX= -DCC= -DLAUNCHER= -DMARCH=
cmake_policy(VERSION 3.25)
# Beside the build folder, at its depth: the compiler cache passes the
# files' paths relative to the build folder, and the counts check the
# paths they were taken with.
set(train ${BUILD}-profile-train)
set(counts ${train}/counts)
# The instrumented copy needs no link-time optimisation: the counters are
# placed per file before it, and its link is the slow part of the build.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${train} -G ${GENERATOR}
                        -DCMAKE_BUILD_TYPE=Release -DQOV_PROFILE=generate -DQOV_PROFILE_DIR=${counts}
                        -DQOV_LTO=OFF -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
                        -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER}
                        -DQOV_MARCH=${MARCH}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# The outer build's job limit does not reach a build it starts.
if(DEFINED ENV{QOV_JOBS})
  set(jobs $ENV{QOV_JOBS})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${train} -j ${jobs} --target qov_bench
                COMMAND_ERROR_IS_FATAL ANY)

# A race of the same code gives the same counts: it runs again only when
# the instrumented program changed.
set(trained ${train}/trained.stamp)
if(NOT EXISTS ${trained} OR ${train}/qov_bench IS_NEWER_THAN ${trained})
  file(REMOVE_RECURSE ${counts} ${train}/run)
  file(MAKE_DIRECTORY ${train}/run)
  # Some counters record pointer values (the alignment of copies): without
  # address randomisation they too are the same at every run.
  find_program(setarch setarch)
  set(fixed_addresses "")
  if(setarch)
    execute_process(COMMAND ${setarch} -R true RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
    if(NOT refused)
      set(fixed_addresses ${setarch} -R)
    endif()
  endif()
  execute_process(COMMAND ${fixed_addresses} ${train}/qov_bench --benchmark_filter=^BM_AiRace/24/1/
                  WORKING_DIRECTORY ${train}/run OUTPUT_VARIABLE output ERROR_VARIABLE output
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT output MATCHES "BM_AiRace/24/1/")
    message(FATAL_ERROR "the training race did not run:\n${output}")
  endif()
  file(REMOVE_RECURSE ${train}/run)
  file(TOUCH ${trained})
endif()

# The counts are named by the instrumented object's whole path, '/' as '#'.
string(REPLACE "/" "#" prefix "${train}/")
string(LENGTH "${prefix}" prefix_length)
file(GLOB files RELATIVE ${counts} ${counts}/*.gcda)
set(changed FALSE)
set(laid "")
foreach(file ${files})
  string(SUBSTRING "${file}" 0 ${prefix_length} head)
  if(NOT head STREQUAL prefix)
    continue()
  endif()
  string(SUBSTRING "${file}" ${prefix_length} -1 relative)
  string(REPLACE "#" "/" relative "${relative}")
  set(target ${BUILD}/${relative})
  list(APPEND laid ${target})
  if(EXISTS ${target})
    file(SHA256 ${counts}/${file} new)
    file(SHA256 ${target} old)
    if(new STREQUAL old)
      continue()
    endif()
  endif()
  get_filename_component(folder ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${counts}/${file} ${target})
  set(changed TRUE)
endforeach()
# Counts of code the training no longer reaches would mislead the compiler.
file(GLOB_RECURSE old_counts LIST_DIRECTORIES false ${BUILD}/*.gcda)
foreach(file ${old_counts})
  if(NOT file IN_LIST laid)
    file(REMOVE ${file})
    set(changed TRUE)
  endif()
endforeach()
if(changed OR NOT EXISTS ${STAMP})
  file(TOUCH ${STAMP})
endif()
