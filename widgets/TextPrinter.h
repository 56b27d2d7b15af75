#pragma once
// The printer used as a text file: one print job, lines written top to
// bottom in the current font, a new page when the next line would pass the
// page's printable area. Every line handed to the painter is also kept, so
// callers (and tests) can see the exact columns that were printed.
#include <QFont>
#include <QPainter>
#include <QStringList>

class QPrinter;

namespace bsv {

// "Courier New" (its fixed-pitch stand-in where it is missing) at a point size.
QFont FixedPitchFont(double pointSize, bool bold = false);

class TTextPrinter {
public:
    // Starts the job; throws InOutError when the printer cannot start.
    TTextPrinter(QPrinter &printer, const QFont &font);
    // A job not closed is ended quietly.
    ~TTextPrinter();
    TTextPrinter(const TTextPrinter &) = delete;
    TTextPrinter &operator=(const TTextPrinter &) = delete;

    void SetFont(const QFont &font);
    const QFont &Font() const { return m_font; }
    void WriteLn(const QString &line = QString());
    // Ends the job; throws InOutError when the printer reports a failure.
    void Close();
    const QStringList &Lines() const { return m_lines; }

private:
    QPrinter &m_printer;
    QPainter m_painter;
    QFont m_font;
    QRect m_page;
    int m_y = 0;
    bool m_open = false;
    QStringList m_lines;
};

} // namespace bsv
