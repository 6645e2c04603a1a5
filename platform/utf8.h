// UTF-8, in which the system hands the program typed text and the
// clipboard's text, as Unicode code points and back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov {

std::string EncodeUtf8(const std::vector<uint32_t>& text);
// Malformed sequences are skipped.
std::vector<uint32_t> DecodeUtf8(const char* utf8);

}  // namespace qov
