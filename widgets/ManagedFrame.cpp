/*
 * Reads from the X server, through XCB, where a top-level window and the frame around it lie on
 * the screen, and asks the window manager to move a window. ManagedFrameOf climbs the window tree
 * to the root's child, takes that window's geometry as the placed frame, translates the window's
 * own origin to root coordinates, and reads _NET_FRAME_EXTENTS for the frame the user sees.
 * AskToMoveShownFrame sends a _NET_MOVERESIZE_WINDOW client message to the root window. Each XCB
 * reply is held in an Owned pointer that frees it, and atoms are cached per connection.
 */
#include "widgets/ManagedFrame.h"
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace bsv {

namespace {

struct Free {
    // XCB replies are allocated with malloc, so they are released with free, not delete.
    void operator()(void *p) const { std::free(p); }
};
template <typename Reply> using Owned = std::unique_ptr<Reply, Free>;
template <typename Reply> Owned<Reply> Own(Reply *r) { return Owned<Reply>(r); }

xcb_connection_t *XConnection()
{
    // qGuiApp is null before the application object exists, and the X11 interface is null on other
    // platforms; either case gives no connection.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window's ancestor that is a child of the root window: the manager's
// frame, or the window itself while it has none.
std::optional<xcb_window_t> TopOf(xcb_connection_t *c, xcb_window_t window, xcb_window_t &root)
{
    xcb_window_t top = window;
    // The depth limit ends the climb after 32 levels; reaching it yields no result rather than a
    // wrong window.
    for (int depth = 0; depth < 32; ++depth) {
        const auto tree = Own(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree)
            return std::nullopt;
        root = tree->root;
        // Stopping at the root's child, not at the root, gives the outermost window: the manager's
        // frame when it has reparented the window, or the window itself.
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return top;
        top = tree->parent;
    }
    return std::nullopt;
}

// The atom of a name, asked of the server once for each connection.
xcb_atom_t Atom(xcb_connection_t *c, const std::string &name)
{
    // Atom values belong to one server, so the cache is emptied when another connection asks. A
    // failed lookup is cached as XCB_ATOM_NONE and is not asked again.
    static xcb_connection_t *askedOf = nullptr;
    static std::map<std::string, xcb_atom_t> atoms;
    if (askedOf != c) {
        atoms.clear();
        askedOf = c;
    }
    const auto [at, fresh] = atoms.try_emplace(name, xcb_atom_t(XCB_ATOM_NONE));
    if (fresh) {
        const xcb_intern_atom_cookie_t asked = xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str());
        const auto reply = Own(xcb_intern_atom_reply(c, asked, nullptr));
        if (reply)
            at->second = reply->atom;
    }
    return at->second;
}

// _NET_FRAME_EXTENTS of the window: the frame the manager says it draws.
std::optional<QMargins> FrameExtents(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_atom_t atom = Atom(c, "_NET_FRAME_EXTENTS");
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto value =
        Own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // The property must hold four 32-bit cardinals, 16 bytes; anything else counts as absent.
    if (!value || value->format != 32 || xcb_get_property_value_length(value.get()) != 16)
        return std::nullopt;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(value.get()));
    // The property holds left, right, top, bottom while QMargins takes left, top, right, bottom,
    // hence the order of the indices.
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
}

} // namespace

std::optional<ManagedFrame> ManagedFrameOf(const QWidget &window)
{
    xcb_connection_t *c = XConnection();
    const auto id = xcb_window_t(window.internalWinId());
    if (!c || !id || !window.isWindow())
        return std::nullopt;
    xcb_window_t root = XCB_NONE;
    const std::optional<xcb_window_t> top = TopOf(c, id, root);
    if (!top)
        return std::nullopt;
    const auto frame = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, *top), nullptr));
    const auto own = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    // Translating the window's (0, 0) into root coordinates gives its inside corner on the screen
    // however many parents lie between.
    const auto at = Own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr));
    if (!frame || !own || !at)
        return std::nullopt;
    ManagedFrame m;
    // A window's x and y are those of the outer corner of its border.
    const int border = 2 * frame->border_width;
    m.placed = QRect(frame->x, frame->y, frame->width + border, frame->height + border);
    m.inside = QRect(at->dst_x, at->dst_y, own->width, own->height);
    // When no manager reparented the window, top is the window itself and the shown margins stay
    // empty; when the property is missing, the placed margins are used as the shown ones.
    m.framed = *top != id;
    m.shown = m.framed ? FrameExtents(c, id).value_or(m.Placed()) : QMargins();
    return m;
}

bool AskToMoveShownFrame(const QWidget &window, const QPoint &corner)
{
    xcb_connection_t *c = XConnection();
    const auto id = xcb_window_t(window.internalWinId());
    if (!c || !id)
        return false;
    const xcb_atom_t type = Atom(c, "_NET_MOVERESIZE_WINDOW");
    if (type == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = id;
    e.type = type;
    // North-west gravity, x and y given, asked by an application.
    e.data.data32[0] = XCB_GRAVITY_NORTH_WEST | 1u << 8 | 1u << 9 | 1u << 12;
    // The coordinates travel as unsigned 32-bit words; a negative corner keeps its
    // two's-complement bits.
    e.data.data32[1] = uint32_t(corner.x());
    e.data.data32[2] = uint32_t(corner.y());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The message goes to the root window with the substructure masks, where the manager receives
    // it; the flush sends the request now instead of leaving it in the output buffer.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&e));
    xcb_flush(c);
    return true;
}

} // namespace bsv
