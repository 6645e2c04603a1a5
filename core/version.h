#pragma once

namespace qov {

// The product abbreviation and version of the first line of deb.log.
inline constexpr const char* PRODUCT_ABBREVIATION = "QOV";
inline constexpr const char* VERSION_TEXT = "0.1";

}  // namespace qov
