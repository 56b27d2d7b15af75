#pragma once
// The frame a window manager put around a top-level window, as the X server
// has it. The frame the manager says it draws (_NET_FRAME_EXTENTS) is what
// the user sees; the frame it places may be larger by a band the user does
// not see but grabs to resize the window (metacity, compositing, adds 26
// pixels at the sides). The toolkit takes now one, now the other for the
// frame around a window as the manager maps it; read here, from the server,
// both are what the manager made them.
#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

namespace bsv {

struct ManagedFrame {
    QRect placed;   // the frame as the manager places it, on the screen
    QRect inside;   // the window within it
    QMargins shown; // the frame the user sees, around the window
    bool framed = false; // by a manager (else placed is the window itself)
    QRect Shown() const { return inside.marginsAdded(shown); }
    QMargins Placed() const
    {
        return {inside.left() - placed.left(), inside.top() - placed.top(), placed.right() - inside.right(),
                placed.bottom() - inside.bottom()};
    }
};

// The frame around `window` as the X server has it now (the window alone
// while no manager framed it); none off X, or while the window has no
// native window.
std::optional<ManagedFrame> ManagedFrameOf(const QWidget &window);

// Asks the manager to move a window on the screen so that the corner of the
// frame the user sees is at `corner` (_NET_MOVERESIZE_WINDOW, north-west
// gravity, as an application asks). False off X.
bool AskToMoveShownFrame(const QWidget &window, const QPoint &corner);

} // namespace bsv
