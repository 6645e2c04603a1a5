// The vertex shaders that transform and light all shaded geometry: written
// as vs.1.1 text from a few fragments per shader type (0 to 16) and variant
// (0 lit, 1 pre-lit, 2 lit and doubled, 3 pre-lit and doubled), made on
// first use and cached until the next Reset.
#pragma once
#include <cstdint>
#include <string>

namespace qov {

constexpr int SHADER_TYPES = 17;
constexpr int SHADER_CACHE_SIZE = 128;  // index = type x 4 + variant

// A device shader handle, or the vertex type's flexible vertex format when
// the shader could not be made; 0 for "not built".
extern uint32_t VertexShaderCache[SHADER_CACHE_SIZE];
extern uint32_t CurrentVertexShader;  // 0xFFFFFFFF: unknown

// The program text of a shader type and variant, fog by GfxFogInShader.
std::string VertexShaderText(int type, int variant);
// The vertex type its vertices have: 1 for type 8, else 10 pre-lit, else 4.
int ShaderVertexType(int type, int preLit);

void BuildVertexShader(int type, int preLit, int doubleBrightness);
uint32_t CreateVertexShader(const char* text, int vertexType);
void GfxSetVertexShader(uint32_t handleOrFvf);
void ForgetVertexShader();
void DeleteVertexShaders();

}  // namespace qov
