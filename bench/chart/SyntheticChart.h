#pragma once
// The synthetic chart of the chart benchmarks: 12 continent-sized polygons of
// 120 000 points each and 8 000 islands of 80 points, every one a closed,
// jagged, star-shaped outline; or the chart BSV_BENCH_CHART names.
#include "base/NumText.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bsv::bench {

inline constexpr int Continents = 12, ContinentPoints = 120000, Islands = 8000, IslandPoints = 80;

// One polygon: a radius made of harmonics falling off like a coastline's
// (amplitude 1/k) plus a small random walk, so neighbouring points stay
// neighbours at every scale; points in angle order.
inline void AppendPolygon(std::string &out, std::mt19937 &rng, double lat0, double lon0, double radius, int n)
{
    std::uniform_real_distribution<double> u(0, 1);
    constexpr int H = 24;
    double amp[H], ph[H];
    for (int k = 0; k < H; ++k) {
        amp[k] = 0.25 / (k + 2) * u(rng);
        ph[k] = 6.283 * u(rng);
    }
    const double step = 6.283 * radius / n; // degrees between points
    double walk = 0;
    out += "O;Polygon;p\n";
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        double r = 1;
        for (int k = 0; k < H; ++k)
            r += amp[k] * std::sin((k + 2) * a + ph[k]);
        walk = 0.98 * walk + step * (u(rng) - 0.5) * 2;
        r = r * radius + walk * (1 - double(i) / n); // the walk fades out to close the ring
        const double lat = std::clamp(lat0 + r * std::sin(a), -89.9, 89.9);
        const double lon = lon0 + r * std::cos(a) / std::cos(lat0 * 3.14159265 / 180);
        out += "P;" + FormatFixed(lat, 5, 10) + ";" + FormatFixed(lon, 5, 10) + ";\n";
    }
}

inline bool ExternalChart() { return std::getenv("BSV_BENCH_CHART") != nullptr; }

// BSV_BENCH_CHART names a chart to use instead (for example one made from the
// GSHHG shorelines by tools/gshhg_to_cht.py); its 2-degree view is centred on
// BSV_BENCH_VIEW ("lon,lat", west-positive), by default the coast of Brittany.
inline const std::string &ChartPath()
{
    static std::string path;
    if (!path.empty())
        return path;
    if (ExternalChart())
        return path = std::getenv("BSV_BENCH_CHART");
    path = (std::filesystem::temp_directory_path() / "bsv_bench_chart.cht").string();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::string text = "; synthetic chart for the benchmark\n";
    for (int c = 0; c < Continents; ++c)
        AppendPolygon(text, rng, -50 + 100 * (c / 4) / 2.0, -150 + 100 * (c % 4), 18, ContinentPoints);
    for (int i = 0; i < Islands; ++i)
        AppendPolygon(text, rng, -70 + 140 * u(rng), -180 + 360 * u(rng), 0.05 + 0.5 * u(rng), IslandPoints);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace bsv::bench
