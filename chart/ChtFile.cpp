#include "chart/ChtFile.h"
#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "chart/EscalaCarta.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

namespace bsv {

namespace {

std::string Coord(double v) { return FormatFixed(v, 5, 10); }

// Splits a line at ";" keeping empty fields. Fields are short: a plain loop
// beats a library search per field.
void SplitFields(std::string_view line, std::vector<std::string_view> &fields)
{
    fields.clear();
    std::size_t b = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == ';') {
            fields.push_back(line.substr(b, i - b));
            b = i + 1;
        }
    fields.push_back(line.substr(b));
}

// A position on the globe: a latitude up to the poles and a longitude within
// a turn of Greenwich (the tools place points within +-180; files of older
// versions may hold a longitude past the date line). Beyond that a number is
// no position any view shows, and text and pixel conversions overflow.
bool IsPosition(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 360;
}

// A chart line's view must be one the window can show and the zoom can
// leave again: a centre on the globe and a span the zoom reaches. The file
// holds five decimals, so a span at a limit may read half a unit of the
// last decimal beyond it.
bool ReachableView(double lat, double lon, double span)
{
    constexpr double halfUnit = 0.5e-5;
    return IsPosition(lat, lon) && span >= MinLonSpan - halfUnit && span <= MaxLonSpan + halfUnit;
}

TDateTime ReadTime(std::string_view field, const FormatSettings &fs, bool desktop)
{
    TDateTime t = 0;
    if (TryStrToDateTime(field, t, fs))
        return t;
    if (desktop) {
        // Desktops written under other settings may use "." or "-" between date fields.
        for (char sep : {'.', '-'}) {
            FormatSettings alt = fs;
            alt.DateSeparator = sep;
            std::string f = fs.ShortDateFormat;
            for (char &ch : f)
                if (ch == '/')
                    ch = sep;
            alt.ShortDateFormat = f;
            if (TryStrToDateTime(field, t, alt))
                return t;
        }
    }
    return 0;
}

class Reader {
public:
    // Without fastPoints every point line goes through the general field
    // reader (Point), which the one-pass path must agree with.
    Reader(TObjList &list, std::unique_ptr<TChtFileObject> &chart, const FormatSettings &fs, bool desktop,
           bool fastPoints = true)
        : m_list(list), m_chart(chart), m_fs(fs), m_desktop(desktop), m_fastPoints(fastPoints)
    {
    }

    // Reads whole lines of decoded text; the text may come in pieces, each
    // ending with a line end but the last.
    void Feed(std::string_view text)
    {
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            Line(line);
            ++m_lineNo;
        }
    }

    // False when the text held lines other than blank and comment lines
    // but not one object line: it is not of this grammar (UTF-16, binary).
    bool Finish()
    {
        EndCurrent();
        return m_objectLines > 0 || !m_content;
    }

    bool Run(std::string_view text)
    {
        Feed(text);
        return Finish();
    }

private:
    void Line(std::string_view line)
    {
        if (line.empty() || line[0] == ';')
            return;
        if (!m_content && line.find_first_not_of(" \t") != std::string_view::npos)
            m_content = true;
        if (m_fastPoints && line.size() > 2 && line[0] == 'P' && line[1] == ';' && PlainPoint(line))
            return;
        SplitFields(line, m_fields);
        if (m_fields.size() < 2 || m_fields[0].size() != 1)
            return;
        switch (m_fields[0][0]) {
        case 'O':
            ++m_objectLines;
            Open();
            break;
        case 'A':
            if (m_cur)
                m_cur->ParseAttributeLine(m_fields[1]);
            break;
        case 'P': Point(); break;
        default: break;
        }
    }

    [[noreturn]] void Fail(const std::string &what) const { throw Error(what); }
    std::string LineText() const { return std::to_string(m_lineNo); }

    double Number(std::size_t i) const
    {
        const auto v = TryStrToFloat(m_fields[i]);
        if (!v)
            Fail("Error in line " + LineText() + ": invalid number format.");
        return *v;
    }

    void EndCurrent()
    {
        if (m_owned && m_owned->IsValid()) {
            if (auto *poly = dynamic_cast<TChtPolygon *>(m_owned.get()))
                poly->Compact();
            m_list.push_back(std::move(m_owned));
        }
        m_owned.reset();
        m_cur = nullptr;
    }

    void Open()
    {
        EndCurrent();
        const std::string kind = Utf8Left(Trim(LowerAscii(m_fields[1])), 20);
        const std::size_t n = m_fields.size();
        if (kind == "chart") {
            if (n < 6)
                Fail("Missing parameters in Chart object. Line: " + LineText());
            const double lat = Number(3), lon = Number(4), span = Number(5);
            if (!ReachableView(lat, lon, span))
                Fail("Error in line " + LineText() + ": invalid number format.");
            m_chart = std::make_unique<TChtFileObject>(std::string(m_fields[2]), lat, lon, span);
            m_cur = m_chart.get();
        } else if (kind == "url") {
            if (n < 8)
                Fail("Missing parameters in URL object. Line: " + LineText());
            const double lat = Number(3), lon = Number(4), size = Number(5);
            if (!IsPosition(lat, lon))
                Fail("Error in line " + LineText() + ": invalid number format.");
            m_owned = std::make_unique<TChtURLObject>(std::string(m_fields[6]), lat, lon, size, std::string(),
                                                      std::string(m_fields[7]));
        } else if (kind == "polygon") {
            m_owned = std::make_unique<TChtPolygon>();
        } else if (kind == "route") {
            m_owned = std::make_unique<TChtRoute>();
        } else if (kind == "track") {
            m_owned = std::make_unique<TChtTrack>();
        } else {
            m_owned = std::make_unique<TChtObject>();
        }
        if (m_owned)
            m_cur = m_owned.get();
        if (n > 2)
            m_cur->Name = std::string(m_fields[2]);
    }

    // A point line as the program and the chart tools write it, "P;lat;lon"
    // or "P;lat;lon;" with plain decimals, read in one pass: such lines are
    // nearly all of a chart. False for any other form (a name, a time, an
    // exponent, a position off the globe), which Point reads and judges.
    bool PlainPoint(std::string_view line)
    {
        std::size_t pos = 2;
        const auto lat = ScanPlainDecimalField(line, pos);
        if (!lat || pos == line.size())
            return false;
        ++pos;
        const auto lon = ScanPlainDecimalField(line, pos);
        if (!lon || !IsPosition(*lat, *lon))
            return false;
        const std::string_view rest = line.substr(pos);
        if (!rest.empty() && rest != ";")
            return false;
        if (m_cur)
            m_cur->AddPoint(std::string(), *lat, *lon, 0);
        return true;
    }

    void Point()
    {
        const std::size_t n = m_fields.size();
        std::optional<double> lat, lon;
        if (n >= 3) {
            lat = TryStrToFloat(m_fields[1]);
            lon = TryStrToFloat(m_fields[2]);
        }
        if (!lat || !lon || !IsPosition(*lat, *lon))
            Fail("Error in line " + LineText() + ": invalid point format.");
        std::string name = n >= 4 ? Utf8Left(m_fields[3], 255) : std::string();
        const TDateTime time = n > 4 ? ReadTime(m_fields[4], m_fs, m_desktop) : 0;
        if (m_cur)
            m_cur->AddPoint(name, *lat, *lon, time);
    }

    TObjList &m_list;
    std::unique_ptr<TChtFileObject> &m_chart;
    const FormatSettings &m_fs;
    bool m_desktop;
    bool m_fastPoints;
    int m_lineNo = 1;
    int m_objectLines = 0;
    bool m_content = false; // a line that is neither blank (blanks, tabs) nor a comment
    std::vector<std::string_view> m_fields;
    std::unique_ptr<TChtObject> m_owned; // the current object unless it is the chart reference
    TChtObject *m_cur = nullptr;
};

} // namespace

void ReadObjects(std::string_view Text, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj,
                 const FormatSettings &Formats, bool DesktopDates)
{
    Reader(List, ChartObj, Formats, DesktopDates).Run(Text);
}

void ReadObjectsGeneral(std::string_view Text, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj,
                        const FormatSettings &Formats, bool DesktopDates)
{
    Reader(List, ChartObj, Formats, DesktopDates, false).Run(Text);
}

namespace {

// Reads a file's lines into list and chart block by block, so that a chart of
// hundreds of megabytes never sits in memory beside its points. The file is
// read as UTF-8 while every block is valid UTF-8; a block that is not stops
// the reading (false), as the whole file is then Windows-1252 text. A
// leading byte-order mark is no text. Throws as ReadObjectsFile does.
bool ReadFileLines(const std::string &FileName, bool utf8, Reader &reader)
{
    bool first = true, valid = true;
    const int err = TryReadFileLineBlocks(FileName, [&](std::string_view block) {
        if (first && block.substr(0, ByteOrderMark.size()) == ByteOrderMark)
            block.remove_prefix(ByteOrderMark.size());
        first = false;
        if (!utf8) {
            reader.Feed(Cp1252ToUtf8(block));
            return true;
        }
        valid = IsValidUtf8(block);
        if (valid)
            reader.Feed(block);
        return valid;
    });
    if (err == NotRegularFile)
        throw InOutError(NotRegularFileMessage(FileName), 5);
    if (err)
        throw InOutError("File " + FileName + " not found", 2);
    return valid;
}

} // namespace

void ReadObjectsFile(const std::string &FileName, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj,
                     const FormatSettings &Formats, bool DesktopDates)
{
    const std::string kind = DesktopDates ? "desktop" : "chart";
    try {
        TObjList list;
        std::unique_ptr<TChtFileObject> chart;
        bool isKind = false;
        for (const bool utf8 : {true, false}) {
            list.clear();
            chart.reset();
            Reader reader(list, chart, Formats, DesktopDates);
            if (ReadFileLines(FileName, utf8, reader)) {
                isKind = reader.Finish();
                break;
            }
        }
        if (!isKind)
            throw Error("File " + FileName + " is not a " + kind + " file");
        for (auto &obj : list)
            List.push_back(std::move(obj));
        if (chart)
            ChartObj = std::move(chart);
    } catch (const std::bad_alloc &) {
        throw OutOfMemoryError("to open " + kind + " " + FileName);
    }
}

TObjList ReadChartFile(const std::string &FileName)
{
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
    ReadObjectsFile(FileName, list, chart, AppFormat(), false);
    return list;
}

void ReadDesktopFile(const std::string &FileName, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj)
{
    ReadObjectsFile(FileName, List, ChartObj, FormatSettings::Desktop(), true);
    if (ChartObj) {
        std::error_code ec;
        const auto path = std::filesystem::absolute(FileName, ec);
        ChartObj->DesktopFolder = (ec ? std::filesystem::path(FileName) : path).parent_path().string();
    }
}

std::string ChartReference(const std::string &ChartFile, const std::string &DesktopFile)
{
    namespace fs = std::filesystem;
    std::error_code ec1, ec2;
    const fs::path chart = fs::absolute(ChartFile, ec1).lexically_normal();
    const fs::path folder = fs::absolute(DesktopFile, ec2).lexically_normal().parent_path();
    if (ec1 || ec2)
        return ChartFile;
    if (chart.parent_path() == folder)
        return chart.filename().string();
    if (chart.root_name() != folder.root_name())
        return chart.string();
    const fs::path rel = chart.lexically_relative(folder);
    return rel.empty() ? chart.string() : rel.string();
}

TDesktopLists SplitDesktopObjects(TObjList &List)
{
    TDesktopLists out;
    for (auto &obj : List) {
        if (dynamic_cast<TChtTrack *>(obj.get()))
            out.Tracks.push_back(std::move(obj));
        else if (dynamic_cast<TChtRoute *>(obj.get()))
            out.Routes.push_back(std::move(obj));
        else
            out.Marks.push_back(std::move(obj));
    }
    List.clear();
    return out;
}

std::string DesktopText(const TDesktopChart *Chart, const TObjList &Routes, const TObjList &Tracks,
                        const TObjList &Marks)
{
    std::string out;
    if (Chart && !Chart->ChartFileName.empty()) {
        // The reference is read back up to the next ";", and a line break
        // would end the line: such a name cannot be written so that it
        // names the chart again.
        if (Chart->ChartFileName.find_first_of(";\r\n") != std::string::npos)
            throw Error("The desktop cannot name the chart " + Chart->ChartFileName +
                        ": the name holds \";\" or a line break, which a desktop file cannot hold. Rename the "
                        "chart file (or its folder) and open it again.");
        out += "O;Chart;" + Chart->ChartFileName + ";" + Coord(Chart->CenterLat) + ";" +
               Coord(Chart->CenterLon) + ";" + Coord(Chart->LonSpan) + "\n";
        auto colour = [&](const char *key, TColor value, TColor def) {
            if (value != def)
                out += std::string("A;") + key + "=" + ColorToHex(value) + "\n";
        };
        colour("seacolor", Chart->SeaColor, DefaultSeaColor);
        colour("gridcolor", Chart->GridColor, DefaultGridColor);
        colour("landcolor", Chart->LandColor, DefaultLandColor);
        colour("shorecolor", Chart->ShoreColor, DefaultShoreColor);
        out += "\n";
    }
    auto poly = [&](const TObjList &list) {
        for (const auto &obj : list) {
            out += obj->GetDescription() + "\n";
            obj->WriteAttributes(out);
            if (auto *pp = dynamic_cast<const TChtPoliPoints *>(obj.get()))
                pp->WritePoints(out);
            out += "\n";
        }
    };
    poly(Routes);
    poly(Tracks);
    for (const auto &obj : Marks)
        out += obj->GetDescription() + "\n\n";
    return out;
}

void WriteDesktopFile(const std::string &FileName, std::string_view Text)
{
    try {
        AtomicSaveText(FileName, Text);
    } catch (const std::exception &) {
        throw InOutError("Error creating file " + FileName);
    }
}

} // namespace bsv
