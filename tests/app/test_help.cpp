// The help page: a section for every window and for the program's files,
// links that lead somewhere, and each window's help button or menu item
// opening the page at its own section.
#include "support_program.h"

#include "app/AppWindows.h"
#include "app/fBsvSpla.h"
#include "astro/Astros.h"
#include "celestial/fBsv32.h"
#include "chartwin/HelpViewer.h"
#include "chartwin/fchbsv32.h"
#include "settings/BsvDirIni.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace bsv;

namespace
{

// Anchor name -> document position, and the internal links ("#name").
struct PageLinks {
    // Each anchor name maps to the position of the first fragment carrying it, because emplace
    // leaves an existing key in place.
    std::map<QString, int> anchors;
    // Targets of internal links with the leading '#' removed, in page order; repeats are kept.
    QStringList links;
};

// Walks every fragment of every block, so an anchor or link inside a run of formatted text is
// found as well as one at a block's start.
PageLinks LinksOf(const QTextDocument &doc)
{
    PageLinks page;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // One fragment can carry several anchor names, and each is recorded at that fragment's
            // position.
            for (const QString &name : f.charFormat().anchorNames())
                page.anchors.emplace(name, f.position());
            const QString href = f.charFormat().anchorHref();
            // Only links within the page are gathered; links to other pages or files are skipped.
            if (href.startsWith('#'))
                page.links << href.mid(1);
        }
    return page;
}

} // namespace

TEST(Help, ThePageHasASectionForEveryWindowAndItsLinksLeadSomewhere)
{
    const PageLinks page = LinksOf(*HelpViewer().Browser()->document());
    for (const char *topic : {HelpTopics::Start, HelpTopics::Chart, HelpTopics::Gps,
                              HelpTopics::LegCalculator, HelpTopics::Celestial, HelpTopics::Almanac,
                              HelpTopics::StarFinder, HelpTopics::Files, "contents"}) {
        SCOPED_TRACE(topic);
        // Each listed topic, plus the table of contents, needs a named anchor on the page.
        EXPECT_TRUE(page.anchors.count(QString::fromLatin1(topic)));
    }
    // Requiring more than 20 links keeps the check below from passing on a page with next to no
    // links.
    EXPECT_GT(page.links.size(), 20);
    // Every internal link must name an anchor that exists, so no click leads to nothing.
    for (const QString &link : page.links)
        EXPECT_TRUE(page.anchors.count(link)) << "no anchor for #" << link.toStdString();
}

TEST(Help, EachWindowsHelpEntryOpensThePageAtItsSection)
{
    ScriptedPrompter prompts;
    test::Program program(prompts);
    TAppWindows &windows = *program.windows;

    // Each entry gives the window to show, the action that opens help from it, and the section
    // expected.
    struct Entry {
        const char *window;
        QWidget *shown;
        std::function<void()> open;
        const char *topic;
    } entries[] = {
        {"start", &windows.Start(), [&] { QTest::mouseClick(windows.Start().BHelp, Qt::LeftButton); },
         HelpTopics::Start},
        {"celestial", &windows.Celestial(),
         [&] { QTest::mouseClick(windows.Celestial().BHelp, Qt::LeftButton); }, HelpTopics::Celestial},
        {"chart", &windows.Chart(), [&] { windows.Chart().MIHelpIndex->trigger(); }, HelpTopics::Chart},
    };
    QTextBrowser *browser = HelpViewer().Browser();
    std::map<QString, int> scrolledTo;
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.window);
        e.shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e.shown));
        e.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&HelpViewer()));
        const QString topic = QString::fromLatin1(e.topic);
        // The viewer's source URL must carry the topic as its fragment.
        EXPECT_EQ(browser->source().fragment(), topic);

        // The section exists and is where the page was scrolled to.
        const PageLinks page = LinksOf(*browser->document());
        const auto anchor = page.anchors.find(topic);
        ASSERT_NE(anchor, page.anchors.end());
        QTextDocument *doc = browser->document();
        // The top of the block that holds the anchor, in document coordinates.
        const int top = int(doc->documentLayout()->blockBoundingRect(doc->findBlock(anchor->second)).top());
        QScrollBar *bar = browser->verticalScrollBar();
        // A section near the end cannot scroll to the top, so the bar stops at its maximum; with
        // top 5000 and maximum 4200, 4200 is expected, within one line spacing.
        EXPECT_NEAR(bar->value(), std::min(top, bar->maximum()), browser->fontMetrics().lineSpacing());
        scrolledTo[topic] = bar->value();
    }
    // Three different places on the page.
    EXPECT_NE(scrolledTo["start"], scrolledTo["celestial"]);
    EXPECT_NE(scrolledTo["celestial"], scrolledTo["chart"]);
    EXPECT_TRUE(prompts.unexpected.empty());
    HelpViewer().close();
}
