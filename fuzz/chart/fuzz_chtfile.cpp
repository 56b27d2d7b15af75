// Reader of the chart and desktop line grammar: any bytes either read or fail
// with the grammar's Error; the one-pass reading of plain point lines gives
// the same objects, or the same error, as reading every line field by field;
// whatever is read draws without fault and, written as a desktop, reads back
// to the same number of routes, tracks and marks.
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
#include <cstring>
#include <string>
#include <typeinfo>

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

void AddBits(std::string &out, double v)
{
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

// Everything the reader puts into an object, bit for bit.
std::string Contents(const TChtObject &o)
{
    std::string s = std::string(typeid(o).name()) + '\n' + o.Name + '\n';
    o.WriteAttributes(s);
    if (const auto *poly = dynamic_cast<const TChtPolygon *>(&o)) {
        for (const auto &p : poly->Points) {
            AddBits(s, p.Lat);
            AddBits(s, p.Lon);
        }
        for (const auto &[index, name] : poly->PointNames)
            s += std::to_string(index) + name + '\n';
    } else if (const auto *line = dynamic_cast<const TChtPoliPoints *>(&o)) {
        for (const auto &p : line->Points) {
            s += p.Name + '\n';
            AddBits(s, p.Lat);
            AddBits(s, p.Lon);
            AddBits(s, p.Time);
        }
    } else {
        s += o.GetDescription();
    }
    return s;
}

struct Reading {
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
    std::string error; // the grammar's message when the text was refused
};

template <typename Read> Reading ReadWith(Read read, const std::string &text)
{
    Reading r;
    try {
        read(text, r.list, r.chart, FormatSettings::Desktop(), true);
    } catch (const Error &e) {
        r.error = e.what();
    }
    return r;
}

void SameAsTheGeneralReader(const Reading &fast, const std::string &text)
{
    const Reading general = ReadWith(ReadObjectsGeneral, text);
    if (fast.error != general.error || fast.list.size() != general.list.size() ||
        bool(fast.chart) != bool(general.chart))
        std::abort();
    for (std::size_t i = 0; i < fast.list.size(); ++i)
        if (Contents(*fast.list[i]) != Contents(*general.list[i]))
            std::abort();
    if (fast.chart && Contents(*fast.chart) != Contents(*general.chart))
        std::abort();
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
    Reading r = ReadWith(ReadObjects, text);
    SameAsTheGeneralReader(r, text);
    if (!r.error.empty())
        return 0;
    Draw(r.list, r.chart.get());
    RoundTrip(r.list);
    return 0;
}
