// The settings components: the common base, the window component and the
// application component.
#include "settings/PSetting.h"

#include "base/NumText.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace bsv {

namespace {

// RemoveMRUItems deletes only actions whose data holds one of these tags and whose parent is this
// object.
constexpr int MRUItemTag = 46371;
constexpr int MRUSeparatorTag = 46358;

// The main window registered through SetApplicationMainWindow, shared by every TPFormSettings;
// FillPlacement compares against it to store MainForm.
QWidget *&MainWindow()
{
    static QWidget *w = nullptr;
    return w;
}

// Every TPAppSettings still alive. A form component checks its m_app pointer against this list
// before calling Unlink, so it never calls an application component that is already destroyed.
std::vector<const TPAppSettings *> &LiveAppSettings()
{
    static std::vector<const TPAppSettings *> live;
    return live;
}

QSize ScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the size is 0x0.
    return screen ? screen->size() : QSize(0, 0);
}

// The work areas of the screens, the primary screen's first.
QList<QRect> WorkAreas()
{
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            areas << s->availableGeometry();
    return areas;
}

// The height of the strip at the top of a frame that is treated as its title bar.
constexpr int TitleBarStrip = 20;

QString ScreenResText()
{
    const QSize s = ScreenSize();
    // For example "1920x1080". ApplyPlacement compares it with the stored ScreenRes to choose how
    // it pulls a window back onto the screen.
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

} // namespace

// Keeps the position when the top 20-pixel strip lies fully inside one work area, with at least
// min(20, width) of it visible. Otherwise it clamps the frame into the primary area: frame
// (-500,100,400,300) in area (0,0,1920,1040) moves to (0,100). A frame larger than the area is
// pinned to the area's top-left.
QPoint TitleBarOnScreen(const QRect &frame, const QList<QRect> &workAreas)
{
    const QRect strip(frame.left(), frame.top(), frame.width(), TitleBarStrip);
    for (const QRect &area : workAreas) {
        const QRect seen = strip & area;
        if (seen.height() == TitleBarStrip && seen.width() >= std::min(TitleBarStrip, frame.width()))
            return frame.topLeft();
    }
    if (workAreas.isEmpty())
        return frame.topLeft();
    const QRect &area = workAreas.front();
    auto pull = [](int pos, int size, int lo, int span) {
        return std::clamp(pos, lo, std::max(lo, lo + span - size));
    };
    return QPoint(pull(frame.left(), frame.width(), area.left(), area.width()),
                  pull(frame.top(), frame.height(), area.top(), area.height()));
}

// ================================================================ TPSettings

TPSettings::TPSettings(QObject *parent) : QObject(parent) {}

TPSettings::~TPSettings() = default;

QString TPSettings::KeyPrefix() const
{
    QString key = QStringLiteral("Software\\");
    // Empty parts are skipped: company "C", software "S" and an empty version give
    // "Software\C\S\".
    for (const QString &part : {m_company, m_software, m_version})
        if (!part.isEmpty())
            key += part + QLatin1Char('\\');
    return key;
}

void TPSettings::UserSave()
{
    if (OnUserSave)
        for (auto &s : m_settings)
            OnUserSave(this, s.get());
}

void TPSettings::UserRestore()
{
    if (OnUserRestore)
        for (auto &s : m_settings)
            OnUserRestore(this, s.get());
}

void TPSettings::SaveToRegistry()
{
    TPRegistry reg(m_root);
    const QString key = GetRegistryKey();
    for (auto &s : m_settings)
        s->SaveValue(reg, key, SaveAll);
    reg.Flush();
}

void TPSettings::RestoreFromRegistry()
{
    TPRegistry reg(m_root);
    // Readability is checked before any value is restored.
    reg.CheckReadable();
    const QString key = GetRegistryKey();
    for (auto &s : m_settings)
        s->RestoreValue(reg, key);
}

TPSetting *TPSettings::FindSetting(const QString &name) const
{
    for (const auto &s : m_settings)
        if (s->Name == name)
            return s.get();
    return nullptr;
}

// ================================================================ TPFormSettings

TPFormSettings::TPFormSettings(QObject *owner) : TPSettings(owner)
{
    auto *form = qobject_cast<QWidget *>(owner);
    // The owner must be a top-level window.
    if (!form || !form->isWindow())
        throw EPFormSettingsException("Parent must be a TCustomForm descendent");
    m_form = form;
    setObjectName(QStringLiteral("PFormSettings1"));

    // Defaults from the kind of window; the window may set its own afterwards.
    const Qt::WindowFlags flags = form->windowFlags();
    const Qt::WindowType type = form->windowType();
    const bool fixedSize = form->minimumSize() == form->maximumSize();
    // A frameless window saves nothing and has no recent-files list. A dialog, tool window or
    // fixed-size window saves only its position. A customised frame without minimise or maximise
    // buttons saves no state.
    if (flags.testFlag(Qt::FramelessWindowHint)) {
        FormSaveOpt = 0;
        m_mruLength = 0;
    } else if (qobject_cast<QDialog *>(form) || type == Qt::Dialog || type == Qt::Tool || fixedSize) {
        UseSingleBorderDefaults();
    } else if (flags.testFlag(Qt::CustomizeWindowHint) &&
               !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))) {
        FormSaveOpt &= ~pfsState;
    }
    // The filter arms saving on show and minimise, and saves on close or hide.
    form->installEventFilter(this);
}

TPFormSettings::~TPFormSettings()
{
    // The window's controls are already gone here, so nothing can be saved.
    if (m_armed && m_loaded)
        ReportSettingsError(QStringLiteral("Settings of %1 not saved: its destructor must call FormDestroying()")
                                .arg(m_form ? m_form->objectName() : QString()));
    // Called only while the application component is alive, since its pointer may outlive it.
    if (m_app && TPAppSettings::IsLive(m_app))
        m_app->Unlink(this);
    RemoveMRUItems();
}

void TPFormSettings::UseSingleBorderDefaults()
{
    FormSaveOpt = pfsLeft | pfsTop;
    SetMRULength(0);
}

void TPFormSettings::SetApplicationMainWindow(QWidget *w) { MainWindow() = w; }

QWidget *TPFormSettings::ApplicationMainWindow() { return MainWindow(); }

TPSetting *TPFormSettings::AddSetting(const QString &boundProperty)
{
    return AddSetting(QString(), boundProperty, QString(), false);
}

TPSetting *TPFormSettings::AddSetting(const QString &name, const QString &boundProperty, const QString &relAppSetting,
                                      bool encrypted)
{
    // A setting with the same name, property, application setting and encryption already there is
    // returned instead of being added again.
    for (auto &s : m_settings)
        if (s->Name == name && s->BoundProperty == boundProperty && s->RelAppSetting == relAppSetting &&
            s->Encrypted == encrypted)
            return s.get();
    auto s = std::make_unique<TPSetting>(m_form.data());
    s->Name = name;
    s->BoundProperty = boundProperty;
    s->RelAppSetting = relAppSetting;
    s->Encrypted = encrypted;
    m_settings.push_back(std::move(s));
    return m_settings.back().get();
}

QString TPFormSettings::GetRegistryKey() const
{
    QString formKey = m_form ? m_form->objectName() : QString();
    // The handler may rewrite the window's part of the key.
    if (OnSetFormKeyName)
        OnSetFormKeyName(const_cast<TPFormSettings *>(this), formKey);
    return KeyPrefix() + formKey;
}

// ---------------------------------------------------------------- placement

std::vector<std::unique_ptr<TPSetting>> TPFormSettings::MakePlacementSettings() const
{
    // Built afresh on each call, with -1, false or empty as defaults. ApplyPlacement reads these
    // values as "not stored", so a missing registry value leaves that part of the window alone.
    std::vector<std::unique_ptr<TPSetting>> values;
    auto add = [&](const char *name) -> TPSetting & {
        values.push_back(std::make_unique<TPSetting>(nullptr));
        values.back()->Name = QString::fromLatin1(name);
        return *values.back();
    };
    if (FormSaveOpt & pfsLeft)
        add("Left").SetAsInteger(-1);
    if (FormSaveOpt & pfsTop)
        add("Top").SetAsInteger(-1);
    if (FormSaveOpt & pfsWidth)
        add("Width").SetAsInteger(-1);
    if (FormSaveOpt & pfsHeight)
        add("Height").SetAsInteger(-1);
    if (FormSaveOpt & pfsState) {
        add("MainForm").SetAsBoolean(false);
        add("State").SetAsInteger(-1);
    }
    if (FormSaveOpt & pfsAll)
        add("ScreenRes").SetAsString(QString());
    if (m_mruLength > 0)
        add("MRUList").SetAsStrings(QStringList());
    return values;
}

void TPFormSettings::FillPlacement(std::vector<std::unique_ptr<TPSetting>> &values)
{
    QWidget *form = m_form;
    // Read before TrackNormalPlacement, which leaves m_normal as it was while the window is
    // minimised.
    const bool minimised = form->isMinimized();
    TrackNormalPlacement();
    // An invalid m_normal means no normal geometry was tracked, so the current one is used.
    const QRect normal = m_normal.isValid() ? m_normal : QRect(form->pos(), form->size());
    const bool isMain = MainWindow() == form;
    for (auto &v : values) {
        const QString &n = v->Name;
        if (n == QLatin1String("Left"))
            v->SetAsInteger(normal.left());
        else if (n == QLatin1String("Top"))
            v->SetAsInteger(normal.top());
        else if (n == QLatin1String("Width"))
            v->SetAsInteger(normal.width());
        else if (n == QLatin1String("Height"))
            v->SetAsInteger(normal.height());
        else if (n == QLatin1String("MainForm"))
            v->SetAsBoolean(isMain);
        else if (n == QLatin1String("State")) {
            // 2 is maximised, 1 minimised, 0 normal.
            int state = form->isMaximized() ? 2 : minimised ? 1 : 0;
            // The whole application minimised shows as its main window minimised.
            m_appMinimisedRecorded = isMain && minimised;
            v->SetAsInteger(state);
        } else if (n == QLatin1String("ScreenRes"))
            v->SetAsString(ScreenResText());
        else if (n == QLatin1String("MRUList"))
            v->SetAsStrings(m_mruList.mid(0, m_mruLength));
    }
}

void TPFormSettings::ApplyPlacement(std::vector<std::unique_ptr<TPSetting>> &values)
{
    QWidget *form = m_form;
    // -1 means not stored for every one of these.
    int left = -1, top = -1, width = -1, height = -1, state = -1;
    QString storedRes;
    // Anything but a whole number counts as not stored.
    auto intOf = [](TPSetting &s) -> int {
        if (s.Kind() == TPSettingKind::Integer)
            return s.AsInteger();
        if (s.Kind() == TPSettingKind::String)
            return TryStrToInt(s.AsString().toStdString()).value_or(-1);
        return -1;
    };
    for (auto &v : values) {
        const QString &n = v->Name;
        if (n == QLatin1String("Left"))
            left = intOf(*v);
        else if (n == QLatin1String("Top"))
            top = intOf(*v);
        else if (n == QLatin1String("Width"))
            width = intOf(*v);
        else if (n == QLatin1String("Height"))
            height = intOf(*v);
        else if (n == QLatin1String("State"))
            state = intOf(*v);
        else if (n == QLatin1String("ScreenRes"))
            storedRes = v->AsString();
        else if (n == QLatin1String("MainForm")) {
            try {
                // An unreadable value leaves m_wasMainWindow as it was.
                m_wasMainWindow = v->AsBoolean();
            } catch (const std::exception &) {
            }
        } else if (n == QLatin1String("MRUList")) {
            QStringList list;
            try {
                v->AsStrings(list);
            } catch (const std::exception &) {
            }
            // SetMRUList cuts the list to m_mruLength and rebuilds the menu.
            SetMRUList(list);
        }
    }
    // A stored size must leave a usable window.
    if (width != -1 && width < 1)
        width = -1;
    if (height != -1 && height < 1)
        height = -1;

    // A window nobody sized yet takes the size showing it would give it, so
    // that it is centred and kept on the screen by that size.
    if (QLayout *layout = form->layout())
        layout->activate(); // a window smaller than its layout's minimum grows now
    // WA_Resized unset means nothing has sized the window yet.
    if (!form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    const QSize screen = ScreenSize();
    const int sw = screen.width(), sh = screen.height();
    int curLeft = form->x(), curTop = form->y(), curWidth = form->width(), curHeight = form->height();
    if (left == -1 && top == -1 && width == -1 && height == -1) {
        if (ScreenCenter) {
            const QRect area = WorkAreas().value(0, QRect(QPoint(0, 0), screen));
            // Example: area (0,0,1920,1040) and window 800x600 give left 560, top 220.
            curLeft = area.left() + (area.width() - curWidth) / 2;
            curTop = area.top() + (area.height() - curHeight) / 2;
        } else {
            // Otherwise the window is pushed in from the right and bottom of the screen, then kept
            // off negative coordinates.
            if (curLeft + curWidth > sw)
                curLeft = sw - curWidth;
            if (curTop + curHeight > sh)
                curTop = sh - curHeight;
            curLeft = std::max(curLeft, 0);
            curTop = std::max(curTop, 0);
        }
    } else {
        // At another resolution the stored position is pulled in so the whole window fits: with
        // width 1280, left 1000 and window width 600, left becomes 680. At the same resolution at
        // least 20 pixels stay reachable: on a 1920-wide screen left 2000 becomes 1900.
        if (storedRes != ScreenResText()) {
            const int w = width != -1 ? width : curWidth;
            const int h = height != -1 ? height : curHeight;
            if (left != -1 && left + w > sw)
                left = sw - w;
            if (top != -1 && top + h > sh)
                top = sh - h;
        } else {
            if (left != -1)
                left = std::min(left, sw - 20);
            if (top != -1)
                top = std::min(top, sh - 20);
        }
        // A stored -1 is taken as "not stored", so it keeps the current position rather than
        // moving to 0.
        if (left < 0 && left != -1)
            left = 0;
        if (top < 0 && top != -1)
            top = 0;
        if (left != -1)
            curLeft = left;
        if (top != -1)
            curTop = top;
        if (width != -1)
            curWidth = width;
        if (height != -1)
            curHeight = height;
    }
    // The final frame still passes the title-bar check against every screen's work area.
    const QPoint reachable = TitleBarOnScreen(QRect(curLeft, curTop, curWidth, curHeight), WorkAreas());
    form->move(reachable);
    form->resize(curWidth, curHeight);
    // Recorded before the state is set, so a later save stores the normal geometry even when the
    // window comes up maximised.
    m_normal = QRect(reachable, QSize(curWidth, curHeight));
    // A window created hidden and restored minimised would come up minimised
    // on its first show, which looks as if showing it did nothing: it comes
    // up normal. Only a window already on the screen is minimised again.
    if (state == 1 && form->isVisible())
        form->setWindowState(form->windowState() | Qt::WindowMinimized);
    else if (state == 2)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

void TPFormSettings::TrackNormalPlacement()
{
    // In any other state the window's geometry is not its normal one.
    QWidget *form = m_form;
    // Move and resize events while minimised, maximised or full-screen leave the last normal
    // geometry alone.
    if (form && !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_normal = QRect(form->pos(), form->size());
}

// ---------------------------------------------------------------- save and restore

void TPFormSettings::RestoreFromRegistry()
{
    // The bound settings are restored first; the placement values then come from the same key
    // through a second registry object.
    TPSettings::RestoreFromRegistry();
    TPRegistry reg(RegistryRootKey());
    reg.CheckReadable();
    const QString key = GetRegistryKey();
    auto values = MakePlacementSettings();
    for (auto &v : values)
        v->RestoreValue(reg, key);
    ApplyPlacement(values);
}

void TPFormSettings::SaveToRegistry()
{
    TPRegistry reg(RegistryRootKey());
    const QString key = GetRegistryKey();
    for (auto &s : m_settings)
        s->SaveValue(reg, key, SaveAll);
    auto values = MakePlacementSettings();
    FillPlacement(values);
    for (auto &v : values)
        v->SaveValue(reg, key, SaveAll);
    reg.Flush();
}

void TPFormSettings::UserSave()
{
    // Without a handler nothing is saved, placement included.
    if (!OnUserSave)
        return;
    TPSettings::UserSave();
    auto values = MakePlacementSettings();
    FillPlacement(values);
    for (auto &v : values)
        OnUserSave(this, v.get());
}

void TPFormSettings::UserRestore()
{
    if (!OnUserRestore)
        return;
    TPSettings::UserRestore();
    auto values = MakePlacementSettings();
    for (auto &v : values)
        OnUserRestore(this, v.get());
    ApplyPlacement(values);
}

void TPFormSettings::Loaded()
{
    // Runs once per component. Defaults are captured before any restore, so they hold the values
    // the window had before restoring.
    if (m_loaded || !m_form)
        return;
    for (auto &s : m_settings)
        s->CaptureDefault();
    try {
        if (OnPreRestore)
            OnPreRestore(this);
        if (SaveLocation == pslRegistry) {
            bool go = true;
            if (OnAutoRestore)
                OnAutoRestore(this, go);
            if (go)
                RestoreFromRegistry();
        } else if (SaveLocation == pslUser) {
            UserRestore();
        }
        if (OnPostRestore)
            OnPostRestore(this);
    } catch (const std::exception &e) {
        ReportSettingsError(QString::fromStdString(e.what()));
    }
    // Set even when restoring failed, so saving on close still works.
    m_loaded = true;
}

void TPFormSettings::Save()
{
    try {
        if (OnPreSave)
            OnPreSave(this);
        if (SaveLocation == pslRegistry) {
            bool go = true;
            if (OnAutoSave)
                OnAutoSave(this, go);
            if (go)
                SaveToRegistry();
        } else if (SaveLocation == pslUser) {
            UserSave();
        }
        if (OnPostSave)
            OnPostSave(this);
    } catch (const std::exception &e) {
        ReportSettingsError(QString::fromStdString(e.what()));
    }
}

void TPFormSettings::SaveFromEvent()
{
    if (m_armed && m_loaded) {
        // Cleared before saving, so a close followed by a hide saves once; a later show or
        // minimise arms it again.
        m_armed = false;
        Save();
    }
}

// Must be called from the window's destructor while its controls still exist; the destructor
// reports when it was not.
void TPFormSettings::FormDestroying()
{
    SaveFromEvent();
    if (m_form)
        m_form->removeEventFilter(this);
}

bool TPFormSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::Show:
            // Only a show made by the program arms saving, not a spontaneous one from the window
            // system.
            if (!event->spontaneous())
                m_armed = true;
            break;
        case QEvent::WindowStateChange:
            // A minimise already stored as the application minimised does not arm a save.
            if (m_form->isMinimized() && !m_appMinimisedRecorded)
                m_armed = true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
            TrackNormalPlacement();
            break;
        case QEvent::Close:
            SaveFromEvent();
            break;
        case QEvent::Hide:
            // Minimising hides spontaneously; that is not a hide of the window.
            if (!event->spontaneous())
                SaveFromEvent();
            break;
        default:
            break;
        }
    }
    return TPSettings::eventFilter(watched, event);
}

// ---------------------------------------------------------------- recent files

void TPFormSettings::SetMRULength(int n)
{
    // Lengths outside 0 to 9 are ignored.
    if (n < 0 || n > 9)
        return;
    RemoveMRUItems();
    m_mruLength = n;
    if (m_mruList.size() > n)
        m_mruList = m_mruList.mid(0, n);
    RebuildMRUMenu();
}

void TPFormSettings::SetMRUMaxItemWidth(int w)
{
    // Widths outside 100 to 300 are ignored.
    if (w < 100 || w > 300)
        return;
    m_mruMaxWidth = w;
    RebuildMRUMenu();
}

void TPFormSettings::SetMRUDisplay(TPMRUDisplayType d)
{
    m_mruDisplay = d;
    RebuildMRUMenu();
}

void TPFormSettings::SetMRUPlacement(TPMRUPlacement p)
{
    // Items are removed before the placement changes, because removal finds them through the menus
    // as they are now.
    RemoveMRUItems();
    m_mruPlacement = p;
    RebuildMRUMenu();
}

void TPFormSettings::SetMRUValidate(bool v)
{
    RemoveMRUItems();
    m_mruValidate = v;
    RebuildMRUMenu();
}

void TPFormSettings::SetMRUMenuItem(QAction *item)
{
    RemoveMRUItems();
    m_mruItem = item;
    RebuildMRUMenu();
}

void TPFormSettings::SetMRUList(const QStringList &files)
{
    m_mruList = files.mid(0, m_mruLength);
    RebuildMRUMenu();
}

namespace {
QMenu *ParentMenuOf(QAction *a)
{
    // The first menu that holds the action, or null.
    for (QObject *o : a->associatedObjects())
        if (auto *m = qobject_cast<QMenu *>(o))
            return m;
    return nullptr;
}
} // namespace

void TPFormSettings::RemoveMRUItems()
{
    QList<QMenu *> menus;
    if (m_mruItem) {
        // Both the item's submenu and the menu holding it are searched, since either placement may
        // have put items there.
        if (m_mruItem->menu())
            menus << m_mruItem->menu();
        if (QMenu *parent = ParentMenuOf(m_mruItem))
            menus << parent;
    }
    for (QMenu *menu : menus) {
        for (QAction *a : menu->actions()) {
            const int tag = a->data().toInt();
            if (a->parent() == this && (tag == MRUItemTag || tag == MRUSeparatorTag)) {
                menu->removeAction(a);
                delete a;
            }
        }
    }
}

void TPFormSettings::RebuildMRUMenu()
{
    if (!m_mruItem)
        return;
    RemoveMRUItems();
    // Files that no longer exist are dropped from the list itself, not just from the menu, so they
    // are not saved again.
    if (m_mruValidate) {
        QStringList kept;
        for (const QString &f : m_mruList)
            if (QFileInfo::exists(f))
                kept << f;
        m_mruList = kept;
    }
    if (m_mruList.isEmpty())
        return;
    auto makeSeparator = [this] {
        auto *sep = new QAction(this);
        sep->setSeparator(true);
        sep->setText(QStringLiteral("-"));
        sep->setData(MRUSeparatorTag);
        return sep;
    };
    QList<QAction *> items;
    for (int i = 0; i < m_mruList.size(); ++i) {
        const QString file = m_mruList[i];
        QString shown = file;
        if (m_mruDisplay == pmdFileOnly) {
            shown = QFileInfo(file).fileName();
        } else if (m_mruDisplay == pmdAbbPath) {
            const QFontMetrics fm(m_form ? m_form->font() : QFont());
            // Shortened in the middle to at most m_mruMaxWidth pixels in the window's font.
            shown = fm.elidedText(file, Qt::ElideMiddle, m_mruMaxWidth);
        }
        // The number gives the item a keyboard accelerator: "&1 file".
        auto *a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), this);
        a->setData(MRUItemTag);
        // File and position are copied into the handler, which gets them counting from 1.
        connect(a, &QAction::triggered, this, [this, a, file, i] {
            if (OnMRUClick)
                OnMRUClick(this, a, file, i + 1);
        });
        items << a;
    }
    // Descending placement fills the item's submenu, after a separator when it already holds
    // actions; without a submenu nothing is shown.
    if (m_mruPlacement == pmpDescending) {
        QMenu *menu = m_mruItem->menu();
        if (!menu)
            return;
        if (!menu->actions().isEmpty())
            menu->addAction(makeSeparator());
        menu->addActions(items);
        return;
    }
    QMenu *parent = ParentMenuOf(m_mruItem);
    if (!parent)
        return;
    const QList<QAction *> existing = parent->actions();
    const qsizetype at = existing.indexOf(m_mruItem.data());
    // Otherwise the items go into the menu holding the item, just before it, framed by separators;
    // none is added before them when a separator already precedes the item.
    if (at > 0 && !existing[at - 1]->isSeparator())
        parent->insertAction(m_mruItem, makeSeparator());
    else if (at == 0)
        parent->insertAction(m_mruItem, makeSeparator());
    parent->insertActions(m_mruItem, items);
    parent->insertAction(m_mruItem, makeSeparator());
}

// ---------------------------------------------------------------- application link

void TPFormSettings::SetAppSettingsCtrl(TPAppSettings *app)
{
    // The old link is dropped first; Link then copies the related values into this window's
    // settings.
    if (m_app && TPAppSettings::IsLive(m_app))
        m_app->Unlink(this);
    m_app = app;
    if (!app)
        return;
    TPSettings::SetCompanyName(app->CompanyName());
    SetSoftwareName(app->SoftwareName());
    SetSoftwareVersion(app->SoftwareVersion());
    app->Link(this);
}

// ================================================================ TPAppSettings

TPAppSettings::TPAppSettings(QObject *parent) : TPSettings(parent)
{
    setObjectName(QStringLiteral("PAppSettings1"));
    LiveAppSettings().push_back(this);
}

TPAppSettings::~TPAppSettings()
{
    auto &live = LiveAppSettings();
    // Linked form components are detached before saving, so none of them calls this dying object
    // later.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (auto &f : m_linked)
        if (f && f->m_app == this)
            f->m_app = nullptr;
    m_linked.clear();
    try {
        if (OnPreSave)
            OnPreSave(this);
        // Any location other than the registry saves through the user handlers.
        if (SaveLocation == palRegistry) {
            bool go = true;
            if (OnAutoSave)
                OnAutoSave(this, go);
            if (go)
                SaveToRegistry();
        } else {
            UserSave();
        }
        if (OnPostSave)
            OnPostSave(this);
    } catch (const std::exception &e) {
        ReportSettingsError(QString::fromStdString(e.what()));
    }
}

bool TPAppSettings::IsLive(const TPAppSettings *app)
{
    const auto &live = LiveAppSettings();
    return std::find(live.begin(), live.end(), app) != live.end();
}

TPSetting *TPAppSettings::AddSetting(const QString &name, bool encrypted)
{
    for (auto &s : m_settings)
        if (s->Name == name && s->Encrypted == encrypted)
            return s.get();
    auto s = std::make_unique<TPSetting>(nullptr);
    s->Name = name;
    s->Encrypted = encrypted;
    m_settings.push_back(std::move(s));
    return m_settings.back().get();
}

QString TPAppSettings::GetRegistryKey() const { return KeyPrefix() + QStringLiteral("AppSettings"); }

void TPAppSettings::UserSave() { TPSettings::UserSave(); }

void TPAppSettings::UserRestore() { TPSettings::UserRestore(); }

void TPAppSettings::Loaded()
{
    try {
        if (OnPreRestore)
            OnPreRestore(this);
        if (SaveLocation == palRegistry) {
            bool go = true;
            if (OnAutoRestore)
                OnAutoRestore(this, go);
            if (go)
                RestoreFromRegistry();
        } else {
            UserRestore();
        }
        if (OnPostRestore)
            OnPostRestore(this);
    } catch (const std::exception &e) {
        ReportSettingsError(QString::fromStdString(e.what()));
    }
    // After restoring, every linked window receives the values its settings depend on.
    for (auto &f : m_linked)
        if (f)
            PassValues(f);
}

void TPAppSettings::PassValues(TPFormSettings *form) const
{
    for (int i = 0; i < form->SettingCount(); ++i) {
        TPSetting *s = form->Setting(i);
        // Settings that name no application setting, or one that does not exist, are left
        // unchanged.
        if (s->RelAppSetting.isEmpty())
            continue;
        if (const TPSetting *source = FindSetting(s->RelAppSetting))
            s->CopyValueFrom(*source);
    }
}

void TPAppSettings::Link(TPFormSettings *form)
{
    // A second link of the same window is ignored; a new link receives the values at once.
    for (auto &f : m_linked)
        if (f == form)
            return;
    m_linked.emplace_back(form);
    PassValues(form);
}

void TPAppSettings::Unlink(TPFormSettings *form)
{
    m_linked.erase(std::remove_if(m_linked.begin(), m_linked.end(),
                                  [form](const QPointer<TPFormSettings> &f) { return !f || f == form; }),
                   m_linked.end());
}

void TPAppSettings::SetCompanyName(const QString &v)
{
    TPSettings::SetCompanyName(v);
    // Linked windows follow, so their registry keys keep the same prefix.
    for (auto &f : m_linked)
        if (f)
            f->SetCompanyName(v);
}

void TPAppSettings::SetSoftwareName(const QString &v)
{
    TPSettings::SetSoftwareName(v);
    for (auto &f : m_linked)
        if (f)
            f->SetSoftwareName(v);
}

void TPAppSettings::SetSoftwareVersion(const QString &v)
{
    TPSettings::SetSoftwareVersion(v);
    for (auto &f : m_linked)
        if (f)
            f->SetSoftwareVersion(v);
}

void TPAppSettings::SetRegistryRootKey(TPRootKeyType v)
{
    TPSettings::SetRegistryRootKey(v);
    for (auto &f : m_linked)
        if (f)
            f->SetRegistryRootKey(v);
}

} // namespace bsv
