#pragma once
// Integer maximum and minimum of two values.

namespace bsv {

constexpr int MaxOf2(int a, int b) { return a > b ? a : b; }
constexpr int MinOf2(int a, int b) { return a < b ? a : b; }

} // namespace bsv
