#pragma once
// splitmix64: a tiny, fixed random stream, the same on every platform, so that the same seed
// always gives the same tree and the same benchmark data. Only integer arithmetic is used on its
// results, so no floating-point rounding can make two machines disagree.

#include <cstddef>
#include <cstdint>

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (the modulo bias is far below anything a benchmark could notice).
    std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
    // True in `perMille` of 1000 draws.
    bool Chance(std::uint64_t perMille) { return Below(1000) < perMille; }
    template <class T, std::size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }

private:
    std::uint64_t state_;
};
