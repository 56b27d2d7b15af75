#pragma once
// A box the user must answer, looked at as a window manager treats it:
// whether it may carry a minimise button, and whether, minimised all the
// same (by a key or a menu of the window manager), it comes back by itself.
#include <QPointer>
#include <QWidget>

namespace bsv::test {

// Whether a window manager may give a window of these flags a minimise
// button: it adds its usual buttons unless the flags choose them
// (CustomizeWindowHint).
inline bool MayBeMinimised(Qt::WindowFlags f)
{
    return !f.testFlag(Qt::CustomizeWindowHint) || f.testFlag(Qt::WindowMinimizeButtonHint);
}

// Called from a polling timer with the box on screen. The first call for a
// box minimises it (look at the box before that call, as it was shown);
// later calls answer Waiting while it stays minimised, for 50 calls at the
// most, then CameBack or StayedAway. After the verdict the same box counts
// as new again (a box shown a second time).
class MinimiseWatch {
public:
    enum Verdict { Minimised, Waiting, CameBack, StayedAway };
    bool IsNew(const QWidget *box) const { return box != m_box; }
    Verdict Tick(QWidget *box)
    {
        if (IsNew(box)) {
            m_box = box;
            m_ticks = 0;
            box->setWindowState(Qt::WindowMinimized);
            return Minimised;
        }
        if (box->isMinimized() && ++m_ticks < 50)
            return Waiting;
        m_box = nullptr;
        return box->isMinimized() ? StayedAway : CameBack;
    }

private:
    QPointer<QWidget> m_box;
    int m_ticks = 0;
};

} // namespace bsv::test
