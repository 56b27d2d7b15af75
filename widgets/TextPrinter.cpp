/*
 * Prints text lines top to bottom, starting a new page when the next line would pass the printable
 * height, and keeps each line in m_lines. The constructor opens the painter or throws; Close ends
 * the job and throws on failure, else the destructor ends it.
 */
#include "widgets/TextPrinter.h"
#include "base/Errors.h"
#include <QFontMetrics>
#include <QPrinter>

namespace bsv {

QFont FixedPitchFont(double pointSize, bool bold)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

TTextPrinter::TTextPrinter(QPrinter &printer, const QFont &font) : m_printer(printer), m_font(font)
{
    if (!m_painter.begin(&m_printer))
        throw InOutError("Printer error: cannot start printing", 103);
    m_open = true;
    m_page = m_printer.pageLayout().paintRectPixels(m_printer.resolution());
    m_painter.setFont(m_font);
}

TTextPrinter::~TTextPrinter()
{
    if (m_open)
        m_painter.end();
}

void TTextPrinter::SetFont(const QFont &font)
{
    m_font = font;
    m_painter.setFont(m_font);
}

void TTextPrinter::WriteLn(const QString &line)
{
    const QFontMetrics fm = m_painter.fontMetrics(); // the printer's metrics, not the screen's
    // On an empty page (m_y 0) a line taller than the page is drawn anyway, so no blank page is
    // ejected before it.
    if (m_y > 0 && m_y + fm.lineSpacing() > m_page.height()) {
        if (!m_printer.newPage())
            throw InOutError("Printer error: cannot start a new page", 101);
        m_y = 0;
    }
    // The painter's origin is the printable area's top-left corner.
    m_painter.drawText(QRect(0, m_y, m_page.width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignTop, line);
    m_y += fm.lineSpacing();
    m_lines << line;
}

void TTextPrinter::Close()
{
    if (!m_open)
        return;
    // Cleared first so the destructor never ends the painter a second time.
    m_open = false;
    if (!m_painter.end())
        throw InOutError("Printer error: the print job failed", 101);
}

} // namespace bsv
