#pragma once
// The one line grammar of chart files ("*.cht": land polygons) and desktop
// files ("*.bsv": routes, tracks and link marks over a chart, with the chart
// reference, its view and colours).
//
// Lines are split at ";" (empty fields kept). Empty lines and lines starting
// with ";" are comments; a line of fewer than two fields or of an unknown
// first field (compared exactly) is skipped.
//   O;kind;name;...  ends the current object and opens a new one
//   A;key=value      an attribute of the current object
//   P;lat;lon;name;date time   a point of the current object
// Kinds (case-blind): polygon, route, track, chart (file;lat;lon;span),
// url (name;lat;lon;size;URL;symbol). Longitudes are west-positive.
//
// Files with CR LF line ends and Windows-1252 text read as well as ours
// (LF, Windows-1252 when every character fits, else UTF-8).
#include "base/FormatSettings.h"
#include "chart/ChtObjects.h"
#include <memory>
#include <string>
#include <string_view>

namespace bsv {

// Reads the grammar from decoded text into List (valid objects, in file
// order) and ChartObj (the last chart reference; replaced by each new one).
// Dates of track points are read with Formats; a desktop (DesktopDates) also
// takes "." or "-" as the date separator. Throws Error with the line number
// for a malformed "O" or "P" line, a position off the globe (a latitude past
// a pole, a longitude more than a turn from Greenwich) and a chart line
// whose span the zoom cannot reach.
void ReadObjects(std::string_view Text, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj,
                 const FormatSettings &Formats, bool DesktopDates = false);
// ReadObjects with every point line read field by field: point lines as the
// program writes them ("P;lat;lon" with plain decimals) are otherwise read in
// one pass, which must give the same objects and the same errors. For the
// checks that hold the two to that.
void ReadObjectsGeneral(std::string_view Text, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj,
                        const FormatSettings &Formats, bool DesktopDates = false);

// Reads a file: "File <name> not found" when it cannot be opened, "File
// <name> is not a regular file", "File <name> is not a desktop file" ("a
// chart file") when it holds no object line but other text, "Insufficient
// memory to open desktop <name>" ("chart") when it does not fit into memory.
void ReadObjectsFile(const std::string &FileName, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj,
                     const FormatSettings &Formats, bool DesktopDates);

// A chart file under the application's formats; a chart reference in it is dropped.
TObjList ReadChartFile(const std::string &FileName);
// A desktop file under the desktop formats; the chart reference learns the
// desktop's folder, from which its chart is looked for.
void ReadDesktopFile(const std::string &FileName, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj);
// How a desktop saved as DesktopFile names ChartFile: the bare name when the
// chart lies beside the desktop, else its path relative to the desktop's
// folder (absolute when there is no relative path, as on another root).
std::string ChartReference(const std::string &ChartFile, const std::string &DesktopFile);

// A desktop's objects sorted by class: tracks, routes that are not tracks,
// and everything else (link marks). List is left empty.
struct TDesktopLists {
    TObjList Routes, Tracks, Marks;
};
TDesktopLists SplitDesktopObjects(TObjList &List);

// The chart block of a desktop: the view and colours when a chart is loaded.
struct TDesktopChart {
    std::string ChartFileName; // the chart reference, written as given (see ChartReference)
    double CenterLat = 0, CenterLon = 0, LonSpan = 0;
    TColor SeaColor = DefaultSeaColor, GridColor = DefaultGridColor;
    TColor LandColor = DefaultLandColor, ShoreColor = DefaultShoreColor;
};

// The desktop text: the chart block (when Chart is given and names a file),
// then each route, each track and each link mark, each followed by an empty
// line. A chart reference holding ";" or a line break, which the reader
// could not take back, throws Error before anything is written.
std::string DesktopText(const TDesktopChart *Chart, const TObjList &Routes, const TObjList &Tracks,
                        const TObjList &Marks);
// Writes the text atomically: on failure "Error creating file <name>" and the
// old file stays.
void WriteDesktopFile(const std::string &FileName, std::string_view Text);

} // namespace bsv
