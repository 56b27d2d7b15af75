#pragma once
// The program's help: one HTML file of our own (":/help/bsv.html") shown in
// a help window. Each help command opens it at its topic (an anchor name);
// no topic opens the contents at the top.
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace bsv {

// The sections of the help page (its anchor names): each window's help
// button or menu item opens the page at its own.
namespace HelpTopics {
inline constexpr char Start[] = "start";
inline constexpr char Chart[] = "chart";
inline constexpr char Gps[] = "gps";
inline constexpr char LegCalculator[] = "legcalc";
inline constexpr char Celestial[] = "celestial";
inline constexpr char Almanac[] = "almanac";
inline constexpr char StarFinder[] = "starfinder";
inline constexpr char Files[] = "files";
} // namespace HelpTopics

class THelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewer(QWidget *parent = nullptr);
    // Shows the help at Topic ('' for the contents).
    void ShowTopic(const QString &Topic);
    QTextBrowser *Browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

// The one help window of the program, created on first use.
THelpViewer &HelpViewer();
// Opens the help window at Topic and brings it to the front.
void ShowHelp(const QString &Topic = QString());

} // namespace bsv
