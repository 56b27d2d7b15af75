#pragma once
// A celestial window under test: a temporary start-up folder for
// "LOPS.LST", a scripted prompter, show-once warnings recorded instead of
// shown, and helpers that set the inputs and work the controls with real
// mouse and key events.
#include "QtTyping.h"
#include "astro/Astros.h"
#include "base/TextCodec.h"
#include "celestial/fBsv32.h"
#include "celestial/fedlop.h"
#include "chart/Dcarta.h"
#include "controls/KvCheckBox.h"
#include "controls/NavEdit.h"
#include "controls/NumEdit.h"
#include "settings/BsvDirIni.h"
#include "settings/DlgShowOnceMsg.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>


namespace bsv::test {

// A sight 90 degrees from Greenwich with the time zone 0: "Calculate" shows
// the index-error warning, then the time-zone one.
inline void SetTimeZoneWarningSight(TFormBsv32 &w)
{
    w.EdTimeZone->SetValue(0);
    w.EdGMTDate->SetDate(EncodeDate(2000, 1, 1));
    w.EdGMTTime->SetValue(0);
    w.EdLatitude->SetPosition(10);
    w.EdLongitude->SetPosition(90);
    w.EdAltitude->SetPosition(30);
    w.LBStars->setCurrentText("Aries *");
}

class CelestialWindow : public testing::Test {
public:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    std::unique_ptr<PrompterGuard> guard;
    QStringList warnings; // show-once texts that were shown
    std::unique_ptr<TFormBsv32> w;

    void SetUp() override
    {
        SetStartupDir(dir.path().toStdString());
        guard = std::make_unique<PrompterGuard>(prompts);
        SetShowMsgOnceRunner([this](TFormShowMsgOnce &d) {
            warnings << d.LMessage->text();
            d.CBDontShowThisMessageAgain->setChecked(false); // keep it coming
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override
    {
        w.reset();
        TDlgEditLOP::SetRunner(nullptr);
        SetShowMsgOnceRunner(nullptr);
        for (const QString &q : prompts.unexpected)
            ADD_FAILURE() << "unexpected question: " << q.toStdString();
    }

    std::string LopsPath() const { return QDir(dir.path()).filePath("LOPS.LST").toStdString(); }

    TFormBsv32 &Open()
    {
        w = std::make_unique<TFormBsv32>();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return *w;
    }

    // All shared inputs, so nothing restored from an earlier window matters.
    void SetSight(const char *body, double date, double gmtHours, double lat, double lon, double hs,
                  double dip = 0, int dipUnit = duMinutes, double ie = 0)
    {
        w->EdTimeZone->SetValue(0);
        w->EdWatchError->setValue(0);
        w->EdGMTDate->SetDate(date);
        w->EdGMTTime->SetValue(gmtHours / 24.0);
        w->EdLatitude->SetPosition(lat);
        w->EdLongitude->SetPosition(lon);
        w->EdAltitude->SetPosition(hs);
        w->EdDip->SetValue(dip);
        w->CBDipUnit->setCurrentIndex(dipUnit);
        w->EdIE->SetValue(ie);
        w->LBStars->setCurrentText(QString::fromLatin1(body));
        w->CBArtificialHorizonLOP->setChecked(false);
        w->CBArtificialHorizonOther->setChecked(false);
        w->CBLowerLimbLOP->SetChecked(true);
        w->CBLowerLimbOther->SetChecked(true);
        w->CBSolHighPrecision->setChecked(true);
    }

    // A control is clicked as a user clicks it: the notebook pages it lies
    // on are brought to the front first, by a click on their tabs.
    static void Click(QWidget *button)
    {
        ShowPagesOf(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Check boxes take clicks on their box and caption, at the left.
    static void ClickBox(QWidget *box)
    {
        ShowPagesOf(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    static void ShowPagesOf(QWidget *control)
    {
        std::vector<std::pair<QTabWidget *, QWidget *>> pages; // innermost first
        for (QWidget *c = control; c && !c->isWindow(); c = c->parentWidget()) {
            QWidget *stack = c->parentWidget();
            if (auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr)
                if (tabs->indexOf(c) >= 0)
                    pages.emplace_back(tabs, c);
        }
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
            auto [tabs, page] = *it;
            if (tabs->currentWidget() == page)
                continue;
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
            ASSERT_EQ(tabs->currentWidget(), page);
        }
    }

    // Picks a body from the drop-down list with the keys: Home, then Down
    // until the body's line.
    void ChooseBody(const QString &name)
    {
        TabInto(w->LBStars);
        Key(Qt::Key_Home);
        for (int i = w->LBStars->findText(name); i > 0; --i)
            Key(Qt::Key_Down);
    }

    void ShowPage(int page)
    {
        QTabBar *bar = w->TabbedNotebook1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        ASSERT_EQ(w->TabbedNotebook1->currentIndex(), page);
    }

    void SelectGridRow(int row)
    {
        QTableWidgetItem *it = w->GridRetasPosicao->item(row, 0);
        ASSERT_NE(it, nullptr);
        QTest::mouseClick(w->GridRetasPosicao->viewport(), Qt::LeftButton, {},
                          w->GridRetasPosicao->visualItemRect(it).center());
        ASSERT_EQ(w->GridRetasPosicao->SelectedRow(), row);
    }

    // The error box the command wrapper showed last ("" when none since the mark).
    std::size_t mark = 0;
    void Mark() { mark = prompts.asked.size(); }
    QString ErrorSinceMark() const
    {
        for (std::size_t i = mark; i < prompts.asked.size(); ++i)
            if (prompts.asked[i].kind == PromptKind::Error)
                return prompts.asked[i].text;
        return QString();
    }

    QStringList MemoLines(QPlainTextEdit *m) const { return m->toPlainText().split(QLatin1Char('\n')); }

    // The LOP dialog of a saved LOP, opened with "Edit selected LOP" on its
    // row of the "Astronomical Position" page, read by see() and cancelled.
    void SeeLopDialog(int row, const std::function<void(TDlgEditLOP &)> &see)
    {
        ShowPage(TFormBsv32::PageFix);
        SelectGridRow(row);
        TDlgEditLOP::SetRunner([&](TDlgEditLOP &d) {
            d.show();
            see(d);
            Click(d.BCancel);
            return d.result();
        });
        Click(w->BEditaLOP);
        TDlgEditLOP::SetRunner(nullptr); // see() lives no longer than this call
    }

    // The saved LOPs as "Save LOP list" writes them to a file of the test's
    // folder, line by line.
    std::vector<std::string> SavedLopList(const QString &name)
    {
        const QString file = QDir(dir.path()).filePath(name);
        prompts.expectText(PromptKind::SaveFile, file);
        Click(w->BSaveLOPList);
        return ReadTextFileLines(file.toStdString());
    }

    // A computed and saved LOP of Aries seen from (lat, lon) at 2000-01-01 0h.
    void SaveAriesLop(double lat, double lon, double hs)
    {
        SetSight("Aries *", EncodeDate(2000, 1, 1), 0, lat, lon, hs);
        Mark();
        Click(w->BCalcLOP);
        ASSERT_EQ(ErrorSinceMark(), QString());
        ASSERT_TRUE(w->CurrentLopValid);
        Click(w->BSalvaReta);
        ASSERT_EQ(ErrorSinceMark(), QString());
    }
};

} // namespace bsv::test
