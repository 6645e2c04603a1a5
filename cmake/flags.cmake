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
# A profile-guided build (scripts/profiled-build.sh): "generate" makes a
# program that records which code runs how often, "use" compiles again with
# what a run of it recorded in QOV_PROFILE_DIR. The race step's code then
# lies in the order it runs, its rare paths apart: the sub-step's code fits
# the instruction cache far better (it is larger than the cache spread among
# the rest). Floating-point semantics are the same either way (no
# contraction, no fast maths), so every result keeps its bits.
set(QOV_PROFILE "" CACHE STRING "Profile-guided build: generate, use, or empty for none")
set(QOV_PROFILE_DIR "${PROJECT_BINARY_DIR}/profile" CACHE PATH "Where the profile run writes and the use build reads")
if(QOV_PROFILE STREQUAL "generate")
  add_compile_options(-fprofile-generate=${QOV_PROFILE_DIR} -fprofile-update=atomic)
  add_link_options(-fprofile-generate=${QOV_PROFILE_DIR})
elseif(QOV_PROFILE STREQUAL "use")
  # Code the profile run never reached is optimised as without a profile.
  # The paths the profile duplicates make GCC's size check of copies (a
  # heuristic) warn of writes past arrays that the code never makes, e.g. a
  # copy of the AI driver's stuck check into its own array; the builds
  # without a profile keep the check.
  add_compile_options(-fprofile-use=${QOV_PROFILE_DIR} -fprofile-partial-training -Wno-missing-profile
                      -Wno-stringop-overflow)
  add_link_options(-fprofile-use=${QOV_PROFILE_DIR} -fprofile-partial-training)
elseif(QOV_PROFILE)
  message(FATAL_ERROR "QOV_PROFILE is generate, use or empty, not ${QOV_PROFILE}")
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
