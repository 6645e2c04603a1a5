# Simulation results must be bit-identical between runs and machines for
# replays and multiplayer sync: SSE2 maths, no contraction into FMA, never
# -ffast-math, and no -march that could bring FMA in.
add_compile_options(
  -Wall -Wextra
  -msse2 -mfpmath=sse
  -ffp-contract=off
  -fno-fast-math
)
if(QOV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
