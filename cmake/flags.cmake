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
