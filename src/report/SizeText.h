#pragma once
// Sizes as a person reads them: "1.2 GiB", "+340 MiB". Powers of 1024, with one decimal below
// 10 so that small figures keep their precision and large ones stay short.

#include <cstdint>
#include <string>

namespace report {

// "0 B", "512 B", "1.5 KiB", "100 MiB", "1.2 GiB" ... up to EiB.
[[nodiscard]] std::string SizeText(std::uint64_t bytes);

// The same with a sign: "+" for growth, "-" for shrinking, none for 0.
[[nodiscard]] std::string SignedSizeText(std::int64_t bytes);

} // namespace report
