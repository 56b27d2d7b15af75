// Reader of the chart and desktop line grammar: any bytes either read or fail
// with the grammar's Error; whatever is read draws without fault and, written
// as a desktop, reads back to the same number of routes, tracks and marks.
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/TextCodec.h"
#include "chart/ChartSurface.h"
#include "chart/ChtFile.h"
#include "chart/EscalaCarta.h"
#include "FuzzApp.h"
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace bsv;

namespace {

void Draw(const TObjList &list, const TChtFileObject *chart)
{
    TImageSurface s(64, 48);
    if (chart)
        s.Escala().SetView(chart->CenterLon, chart->CenterLat, chart->LonSpan);
    else
        s.Escala().SetView(0, 0, 360);
    s.Clear();
    for (const auto &o : list)
        o->Draw(s, true);
    s.EndDraw();
}

void RoundTrip(TObjList &list)
{
    TDesktopLists d = SplitDesktopObjects(list);
    TObjList marks;
    for (auto &o : d.Marks)
        if (dynamic_cast<TChtURLObject *>(o.get()))
            marks.push_back(std::move(o));
    const std::string text = DesktopText(nullptr, d.Routes, d.Tracks, marks);
    TObjList again;
    std::unique_ptr<TChtFileObject> chart;
    ReadObjects(text, again, chart, FormatSettings::Desktop(), true); // must not throw
    TDesktopLists back = SplitDesktopObjects(again);
    if (back.Routes.size() != d.Routes.size() || back.Tracks.size() != d.Tracks.size() ||
        back.Marks.size() != marks.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzApp<QGuiApplication>("fuzz_chtfile");
    // Decoded as the chart reader decodes a file, byte-order mark included.
    const std::string text = DecodeFileText(std::string_view(reinterpret_cast<const char *>(data), size));
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
    try {
        ReadObjects(text, list, chart, FormatSettings::Desktop(), true);
    } catch (const Error &) {
        return 0;
    }
    Draw(list, chart.get());
    RoundTrip(list);
    return 0;
}
