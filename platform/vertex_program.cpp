/*
 * Turns assembly text into a list of instructions and runs that list on one vertex. Parsing goes
 * line by line: the comment is cut off, the opcode looked up in a table, the operands split at
 * commas and their registers checked against the size of their file. The run makes no range tests
 * of its own, so it needs a program that parsed successfully. Source components pass through a
 * swizzle on the way in, results through a write mask on the way out.
 */
#include "platform/vertex_program.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace qov {

namespace {

struct OpcodeName {
  const char* name;
  VpOpcode op;
  int sources;
};
// The source count sets how many operands the parser demands and how many the run reads. A new
// entry also needs a case in RunVertexProgram, or its result stays zero.
constexpr OpcodeName OPCODES[] = {
    {"mov", VP_MOV, 1}, {"add", VP_ADD, 2}, {"sub", VP_SUB, 2}, {"mul", VP_MUL, 2}, {"mad", VP_MAD, 3},
    {"dp3", VP_DP3, 2}, {"dp4", VP_DP4, 2}, {"max", VP_MAX, 2}, {"min", VP_MIN, 2}, {"rsq", VP_RSQ, 1}, {"m4x4", VP_M4X4, 2},
};

// Taking off '\r' as well lets text with CRLF line ends parse.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

int ComponentOf(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
  }
}

// Register name and number: "r3", "c90", "oD0", "oPos".
bool ParseRegister(const std::string& name, VpOperand* o) {
  // Reads the one or two digits that end the name, or gives -1. With a limit of 96, "c95" gives
  // 95, while "c96", "c" and "c100" fail.
  auto number = [&](size_t from, int limit) {
    if (from >= name.size() || name.size() - from > 2) return -1;
    int n = 0;
    for (size_t i = from; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
      n = n * 10 + (name[i] - '0');
    }
    return n < limit ? n : -1;
  };
  if (name.empty()) return false;
  int n = -1;
  if (strcasecmp(name.c_str(), "oPos") == 0) {
    o->file = VP_OUTPUT;
    n = VP_OPOS;
  } else if (strcasecmp(name.c_str(), "oFog") == 0) {
    o->file = VP_OUTPUT;
    n = VP_OFOG;
  } else if (name.size() >= 2 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'D' || name[1] == 'd')) {
    o->file = VP_OUTPUT;
    n = number(2, 2);
    if (n >= 0) n += VP_OD0;
  } else if (name.size() >= 2 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'T' || name[1] == 't')) {
    o->file = VP_OUTPUT;
    n = number(2, VP_TEXTURE_OUTPUTS);
    if (n >= 0) n += VP_OT0;
  } else {
    switch (std::tolower(static_cast<unsigned char>(name[0]))) {
      case 'v': o->file = VP_INPUT; n = number(1, VP_INPUTS); break;
      case 'r': o->file = VP_TEMP; n = number(1, VP_TEMPS); break;
      case 'c': o->file = VP_CONST; n = number(1, VP_CONSTANTS); break;
      default: return false;
    }
  }
  if (n < 0) return false;
  o->index = static_cast<uint8_t>(n);
  return true;
}

// The operand must come in with its default values, since only what the text names is changed:
// without a suffix the identity swizzle or the full mask stays. A minus on a destination is left
// in the text and fails as a register name.
bool ParseOperand(std::string text, bool destination, VpOperand* o) {
  text = Trim(text);
  if (!destination && !text.empty() && text[0] == '-') {
    o->negate = true;
    text = Trim(text.substr(1));
  }
  std::string suffix;
  size_t dot = text.find('.');
  if (dot != std::string::npos) {
    suffix = text.substr(dot + 1);
    text = text.substr(0, dot);
  }
  if (!ParseRegister(text, o)) return false;
  if (suffix.empty()) return true;
  if (suffix.size() > 4) return false;
  if (destination) {
    // A write mask names components in order, each once.
    uint8_t mask = 0;
    int last = -1;
    for (char c : suffix) {
      int k = ComponentOf(c);
      // An unknown letter is -1 and fails here too, because `last` starts at -1. "xz" gives mask
      // 5; "zx" and "xx" are refused.
      if (k <= last) return false;
      mask = static_cast<uint8_t>(mask | (1 << k));
      last = k;
    }
    o->mask = mask;
    return true;
  }
  // A short swizzle repeats its last component.
  for (size_t i = 0; i < 4; ++i) {
    // "xy" reads as x, y, y, y and "w" as w in all four places.
    int k = ComponentOf(suffix[std::min(i, suffix.size() - 1)]);
    if (k < 0) return false;
    o->swizzle[i] = static_cast<uint8_t>(k);
  }
  return true;
}

bool Fail(std::string* error, int line, const char* why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

bool ParseInstruction(const std::string& line, VpInstruction* in, std::string* why) {
  size_t space = line.find_first_of(" \t");
  std::string opcode = line.substr(0, space);
  const OpcodeName* found = nullptr;
  for (const OpcodeName& o : OPCODES) {
    if (strcasecmp(o.name, opcode.c_str()) == 0) found = &o;
  }
  if (!found) return (*why = "unknown instruction " + opcode), false;
  std::vector<std::string> parts;
  std::string rest = space == std::string::npos ? "" : line.substr(space);
  size_t start = 0;
  // Running one step past the end closes the last operand. An opcode alone still gives one empty
  // part, which the count below refuses, since every opcode has at least one source.
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == ',') {
      parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  if (static_cast<int>(parts.size()) != found->sources + 1) return (*why = "wrong operand count"), false;
  in->op = found->op;
  in->sourceCount = found->sources;
  if (!ParseOperand(parts[0], true, &in->dst)) return (*why = "bad destination"), false;
  if (in->dst.file != VP_TEMP && in->dst.file != VP_OUTPUT) return (*why = "destination not writable"), false;
  for (int i = 0; i < found->sources; ++i) {
    if (!ParseOperand(parts[static_cast<size_t>(i) + 1], false, &in->src[i])) return (*why = "bad source"), false;
    if (in->src[i].file == VP_OUTPUT) return (*why = "output read"), false;
  }
  if (in->op == VP_M4X4) {
    const VpOperand& m = in->src[1];
    // The matrix takes four constants in a row starting at the named one, so c92 is the last that
    // fits. This check keeps the run's row reads inside the constants.
    if (m.file != VP_CONST || m.index + 3 >= VP_CONSTANTS || m.negate) return (*why = "bad matrix"), false;
  }
  return true;
}

}  // namespace

// `out` must not be null and is reset first; after a failure it may still hold the instructions
// before the bad line. Line numbers start at 1 and count blank and comment lines; 0 stands for
// null text.
bool ParseVertexProgram(const char* text, VertexProgram* out, std::string* error) {
  *out = VertexProgram();
  if (!text) return Fail(error, 0, "no text");
  std::string all(text);
  size_t pos = 0;
  int lineNumber = 0;
  bool versionSeen = false;
  while (pos <= all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    size_t comment = line.find(';');
    if (comment != std::string::npos) line = line.substr(0, comment);
    line = Trim(line);
    if (line.empty()) continue;
    if (!versionSeen) {
      if (strcasecmp(line.c_str(), "vs.1.1") != 0) return Fail(error, lineNumber, "not a vs.1.1 program");
      versionSeen = true;
      continue;
    }
    // Made anew for each line, so no swizzle, mask or minus carries over from the one before.
    VpInstruction in;
    std::string why;
    if (!ParseInstruction(line, &in, &why)) return Fail(error, lineNumber, why.c_str());
    for (int i = 0; i < in.sourceCount; ++i) {
      if (in.src[i].file == VP_INPUT) out->inputsRead = static_cast<uint16_t>(out->inputsRead | (1u << in.src[i].index));
    }
    if (in.dst.file == VP_OUTPUT) {
      out->outputsWritten = static_cast<uint16_t>(out->outputsWritten | (1u << in.dst.index));
    }
    out->code.push_back(in);
  }
  if (!versionSeen) return Fail(error, lineNumber, "empty program");
  // Writing a single component of oPos is enough to pass.
  if (!(out->outputsWritten & (1u << VP_OPOS))) return Fail(error, lineNumber, "oPos never written");
  return true;
}

namespace {

struct Vec4 {
  float v[4];
};

// Fetches a source by value, swizzled and then negated. `offset` moves only constant registers.
// Any file other than input or constant is read as a temporary, which holds because the parser
// refuses outputs as sources.
Vec4 Read(const VpOperand& o, const float (*constants)[4], const float (*temps)[4], const VpRegisters& regs,
          int offset = 0) {
  const float* base = o.file == VP_INPUT ? regs.inputs[o.index]
                      : o.file == VP_CONST ? constants[o.index + offset]
                                           : temps[o.index];
  Vec4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = o.negate ? -base[o.swizzle[i]] : base[o.swizzle[i]];
  return r;
}

float Dot(const Vec4& a, const Vec4& b, int n) {
  float s = 0;
  for (int i = 0; i < n; ++i) s += a.v[i] * b.v[i];
  return s;
}

}  // namespace

// Outputs get their defaults first, so components the program leaves unwritten keep them.
// Temporaries start at zero for each vertex. `constants` must reach the highest register the
// program names, plus three rows for m4x4.
void RunVertexProgram(const VertexProgram& program, const float (*constants)[4], VpRegisters* regs) {
  float temps[VP_TEMPS][4] = {};
  for (auto& o : regs->outputs) o[0] = o[1] = o[2] = o[3] = 0.0f;
  regs->outputs[VP_OFOG][0] = 1.0f;
  for (int t = 0; t < VP_TEXTURE_OUTPUTS; ++t) regs->outputs[VP_OT0 + t][3] = 1.0f;
  for (const VpInstruction& in : program.code) {
    // Sources are copied before the result is stored, so a register can be both source and
    // destination, as in "mov r0, r0.yxzw".
    Vec4 a = Read(in.src[0], constants, temps, *regs);
    Vec4 b = in.sourceCount > 1 ? Read(in.src[1], constants, temps, *regs) : Vec4{};
    Vec4 c = in.sourceCount > 2 ? Read(in.src[2], constants, temps, *regs) : Vec4{};
    Vec4 r{};
    switch (in.op) {
      case VP_MOV: r = a; break;
      case VP_ADD: for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + b.v[i]; break;
      case VP_SUB: for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] - b.v[i]; break;
      case VP_MUL: for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * b.v[i]; break;
      case VP_MAD: for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] * b.v[i] + c.v[i]; break;
      case VP_MAX: for (int i = 0; i < 4; ++i) r.v[i] = std::max(a.v[i], b.v[i]); break;
      case VP_MIN: for (int i = 0; i < 4; ++i) r.v[i] = std::min(a.v[i], b.v[i]); break;
      // The sign is dropped, so -4 gives 0.5 just as 4 does. The swizzle chooses the component:
      // "rsq r0, c1.w" uses w.
      case VP_RSQ: {
        // The reciprocal square root of the first component; 0 gives the
        // largest float rather than infinity.
        float x = std::fabs(a.v[0]);
        float q = x == 0.0f ? 3.4028235e38f : 1.0f / std::sqrt(x);
        r.v[0] = r.v[1] = r.v[2] = r.v[3] = q;
        break;
      }
      case VP_DP3: r.v[0] = r.v[1] = r.v[2] = r.v[3] = Dot(a, b, 3); break;
      case VP_DP4: r.v[0] = r.v[1] = r.v[2] = r.v[3] = Dot(a, b, 4); break;
      case VP_M4X4:
        // Result component i is the dot product with constant row i: with c4 as the matrix, x
        // comes from c4 and w from c7.
        for (int i = 0; i < 4; ++i) r.v[i] = Dot(a, Read(in.src[1], constants, temps, *regs, i), 4);
        break;
    }
    float* dst = in.dst.file == VP_OUTPUT ? regs->outputs[in.dst.index] : temps[in.dst.index];
    for (int i = 0; i < 4; ++i) {
      // Components outside the mask keep their earlier value, so several instructions can fill one
      // register.
      if (in.dst.mask & (1 << i)) dst[i] = r.v[i];
    }
  }
  // Colours and the fog factor leave the vertex stage clamped to 0..1.
  for (int k : {VP_OFOG, VP_OD0, VP_OD1}) {
    // Clamping waits until the end, so it applies to the final values whichever instruction wrote
    // them.
    for (float& v : regs->outputs[k]) v = std::clamp(v, 0.0f, 1.0f);
  }
}

}  // namespace qov
