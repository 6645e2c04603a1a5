# Simulation results must be bit-identical between runs and machines for
# replays and multiplayer sync: SSE2 maths, no contraction into FMA, never
# -ffast-math; -march only as an option (QOV_MARCH).
add_compile_options(
  -Wall -Wextra
  -msse2 -mfpmath=sse
  -ffp-contract=off
  -fno-fast-math
)
if(QOV_MARCH)
  add_compile_options(-march=${QOV_MARCH})
endif()
if(QOV_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT lto_supported OUTPUT lto_output LANGUAGES CXX)
  if(NOT lto_supported)
    message(FATAL_ERROR "link-time optimisation is not supported here: ${lto_output}")
  endif()
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()
# The release build is profile-guided: it first builds an instrumented
# copy of the benchmarks in a folder beside the build's (BUILD-profile-train), runs the AI
# race there on one physics thread for a fixed number of steps (the counts
# are then the same at every run, so an unchanged tree compiles again from
# the compiler cache), and compiles every object with the counts of its own
# code laid beside it. The race step's code then lies in the order it runs,
# its rare paths apart: the sub-step's code fits the instruction cache far
# better (it is larger than the cache spread among the rest). Floating-point
# semantics are the same either way (no contraction, no fast maths), so
# every result keeps its bits. "generate" is the instrumented copy's own
# mode; empty turns the profile off.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT QOV_SANITIZE AND NOT QOV_TSAN AND NOT QOV_FUZZ)
  set(profile_default train)
else()
  set(profile_default "")
endif()
set(QOV_PROFILE "${profile_default}" CACHE STRING "Profile-guided build: train (the release's default), generate, or empty for none")
set(QOV_PROFILE_DIR "${PROJECT_BINARY_DIR}/profile" CACHE PATH "Where an instrumented program writes its counts")
if(QOV_PROFILE STREQUAL "generate")
  # The counters change what GCC can prove of string lengths: it warns of
  # a truncation of a track name that the unprofiled builds rule out.
  # The training runs on one thread, so the plain counter updates are exact
  # (atomic ones made it four times slower), and the compiler cache takes
  # no -fprofile-update.
  add_compile_options(-fprofile-generate=${QOV_PROFILE_DIR} -Wno-format-truncation)
  add_link_options(-fprofile-generate=${QOV_PROFILE_DIR})
elseif(QOV_PROFILE STREQUAL "train")
  # Code the training never reached is optimised as without a profile.
  # The paths the profile duplicates make GCC's size checks of copies (a
  # heuristic) warn of writes past arrays that the code never makes, e.g. a
  # copy of the AI driver's stuck check into its own array, and of reads
  # past the short-string buffer in libstdc++'s inlined string copies; the
  # builds without a profile keep both checks. The link optimises too, so
  # it is told the same.
  set(profile_warnings -Wno-missing-profile -Wno-stringop-overflow -Wno-stringop-overread)
  # The compiler cache passes over a compile with -fprofile-partial-training
  # (an option it does not know), so the compiler gets it from a specs file;
  # the cache checks that file by its time, so it lies in the sources.
  add_compile_options(-fprofile-use -specs=${PROJECT_SOURCE_DIR}/cmake/profile-partial-training.specs
                      ${profile_warnings})
  add_link_options(-fprofile-use -fprofile-partial-training ${profile_warnings})
elseif(QOV_PROFILE)
  message(FATAL_ERROR "QOV_PROFILE is train, generate or empty, not ${QOV_PROFILE}")
endif()
# Test builds carry the network test mode's datagram drop hook.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_definitions(QOV_TEST_HOOKS)
endif()
if(QOV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QOV_FUZZ needs clang: cmake -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for libFuzzer in every library; the targets add the fuzzer's
  # main when they link.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=fuzzer-no-link,address,undefined)
elseif(QOV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QOV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
