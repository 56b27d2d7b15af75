#include "chartwin/HelpViewer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The help file is compiled into this static library; its resources must be
// registered before the first look-up.
static void InitHelpResource() { Q_INIT_RESOURCE(chartwin_help); }

namespace bsv {

THelpViewer::THelpViewer(QWidget *parent) : QWidget(parent, Qt::Window)
{
    InitHelpResource();
    setWindowTitle(QStringLiteral("Brisavant Light Help"));
    resize(560, 480);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    // Links to web pages are opened by the user's browser, not in here.
    m_browser->setOpenExternalLinks(true);
    lay->addWidget(m_browser);
    m_browser->setSource(QUrl(QStringLiteral("qrc:/help/bsv.html")));
}

void THelpViewer::ShowTopic(const QString &Topic)
{
    QUrl url(QStringLiteral("qrc:/help/bsv.html"));
    if (!Topic.isEmpty())
        url.setFragment(Topic);
    m_browser->setSource(url);
    if (Topic.isEmpty())
        m_browser->scrollToAnchor(QStringLiteral("contents"));
}

namespace {
QPointer<THelpViewer> &Viewer()
{
    static QPointer<THelpViewer> viewer;
    return viewer;
}
// The window has no parent: it goes with the application object.
void DeleteViewer() { delete Viewer().data(); }
} // namespace

THelpViewer &HelpViewer()
{
    QPointer<THelpViewer> &viewer = Viewer();
    if (!viewer) {
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(DeleteViewer);
            routineAdded = true;
        }
        viewer = new THelpViewer;
        viewer->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return *viewer;
}

void ShowHelp(const QString &Topic)
{
    THelpViewer &v = HelpViewer();
    v.ShowTopic(Topic);
    v.show();
    v.raise();
    v.activateWindow();
}

} // namespace bsv
