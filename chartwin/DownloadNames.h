#pragma once
// The names a download takes from its address: the cached copy is named
// after the last segment of the URI's path, and that segment's extension
// says whether a desktop or a chart is fetched.
#include <QString>

namespace bsv {

// The last segment of a URI's path (query and fragment left out).
QString LastPathSegment(const QString &uri);
// A segment that can name a cached file: not empty, not "." or "..", and
// without control characters.
bool UsableFileName(const QString &segment);
// "bsv" (a desktop) or "cht" (a chart), by the extension of the last path
// segment without regard to case; '' for anything else, which is not fetched.
QString DownloadKind(const QString &uri);
// The address of the chart a downloaded desktop's chart line names: the
// line's file name in the desktop's server folder, or '' when it names no
// chart. Nothing but a chart is fetched through that line, so that a server
// cannot replace another kind of file in the cache (a desktop, a note).
QString ChartLineUri(const QString &baseDir, const QString &fileName);
// The status line's text for a file that is not of the kind expected.
QString NotOfKindText(const QString &kind, const QString &fileName);

} // namespace bsv
