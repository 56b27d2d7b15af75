// The window settings component on a test window with bound controls: saved
// when the window closes or hides, restored when it is created again, through
// a real QSettings file in a temporary folder.
#include "settings/PSetting.h"

#include <QAction>
#include <QCheckBox>
#include <QDataStream>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

// ------------------------------------------------------------ fixture controls

class FontObj : public QObject {
    Q_OBJECT
public:
    // Bit values, so several styles combine into one TFontStyles by OR; the save test stores bold
    // plus italic as the names "fsBold,fsItalic".
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    // Q_DECLARE_FLAGS makes TFontStyles the flag type. Q_FLAG gives the meta-object the names that
    // a flags property is written with and read back from.
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(TFontStyles Style READ GetStyle WRITE SetStyle)
public:
    using QObject::QObject;
    // The designed font name: BadStoredValues expects it kept when the stored entry is damaged,
    // and a linked application value that does not exist also leaves it.
    QString Name = "Liberation Sans";
    // Designed size 8. ValuesBackAtTheirDesign sets it back to 8 to make its stored entry
    // disappear.
    int Size = 8;
    int Color = 0;
    // Only fsBold by design; the save test widens it to bold and italic, and SetMembersByName
    // restores italic and strike-out from a list of names.
    TFontStyles Style = fsBold;
    // Style is reached through READ and WRITE accessors rather than MEMBER, so the flags property
    // goes through a getter and a setter.
    TFontStyles GetStyle() const { return Style; }
    void SetStyle(TFontStyles s) { Style = s; }
};
// At namespace scope, so fsBold | fsItalic on two plain TFontStyle values yields a TFontStyles, as
// the tests compare.
Q_DECLARE_OPERATORS_FOR_FLAGS(FontObj::TFontStyles)

class HintObj : public QObject {
    Q_OBJECT
public:
    // Q_ENUM lets Frame be stored by name, as "frShadow"; an unknown name such as "frBogus" leaves
    // the designed frSingle.
    enum TFrame { frNone, frSingle, frShadow };
    Q_ENUM(TFrame)
    Q_PROPERTY(FontObj *Font READ Font)
    Q_PROPERTY(int BackColor MEMBER BackColor)
    Q_PROPERTY(bool Transparent MEMBER Transparent)
    Q_PROPERTY(TFrame Frame MEMBER Frame)
public:
    // The font is created here with this as its QObject parent, so HintObj owns it and never
    // deletes it itself. The path SF.HintAstro.Font.Size passes through the READ-only Font
    // property to this object.
    explicit HintObj(QObject *parent) : QObject(parent), m_font(new FontObj(this)) {}
    FontObj *Font() const { return m_font; }
    // BackColor 0, Transparent false and Frame frSingle are the designed values that damaged or
    // reverted stored values fall back to.
    int BackColor = 0;
    bool Transparent = false;
    TFrame Frame = frSingle;

private:
    // Owned through the QObject parent set in the constructor.
    FontObj *m_font;
};

// A collection stored as a whole.
class MarkList : public QObject, public IPCollection {
    Q_OBJECT
public:
    using QObject::QObject;
    // The whole list is one stored value, written and read only through WriteItems and ReadItems.
    QList<qint32> Items;
    // QDataStream's QList operator writes the element count, then each element.
    void WriteItems(QDataStream &out) const override { out << Items; }
    // Reads into a local list first, so a truncated or padded block changes nothing. The damaged
    // Marks bytes in BadStoredValues leave Items empty.
    void ReadItems(QDataStream &in) override
    {
        QList<qint32> read;
        in >> read;
        // A non-Ok status means the block ended early or held bad data. Bytes left over after the
        // list mean it was not a list of this shape either.
        if (in.status() != QDataStream::Ok || !in.atEnd())
            return; // damaged: keep what we have
        Items = read;
    }
};

// The chart holds nested objects reached by dotted paths. HintAstro, ConstNamesFont and Marks are
// READ-only, so a path can pass through them but no stored value can replace the object.
class SkyChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(HintObj *HintAstro READ HintAstro)
    Q_PROPERTY(FontObj *ConstNamesFont READ ConstNamesFont)
    Q_PROPERTY(QStringList Recent MEMBER Recent)
    Q_PROPERTY(QVariant Extra MEMBER Extra)
    Q_PROPERTY(MarkList *Marks READ Marks)
    Q_PROPERTY(QWidget *FocusTarget MEMBER FocusTarget)
public:
    // All three children are parented to the chart, so they live exactly as long as it does.
    explicit SkyChart(QWidget *parent)
        : QWidget(parent), m_hint(new HintObj(this)), m_font(new FontObj(this)), m_marks(new MarkList(this))
    {
    }
    HintObj *HintAstro() const { return m_hint; }
    FontObj *ConstNamesFont() const { return m_font; }
    MarkList *Marks() const { return m_marks; }
    // A string list stored as one value. Its text may hold non-ASCII characters, as "b ç.cht" in
    // the save test.
    QStringList Recent;
    // A QVariant property; the save test restores a string held in it.
    QVariant Extra;
    // Stored as the target's object name ("EdGMTDate") and restored by looking that name up. An
    // unknown name leaves the designed nullptr.
    QWidget *FocusTarget = nullptr;

private:
    HintObj *m_hint;
    FontObj *m_font;
    MarkList *m_marks;
};

// A custom double property. The save test expects it stored as a 14-byte block rather than as
// text.
class PosEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double Position MEMBER Position)
public:
    using QWidget::QWidget;
    // TestForm sets 38.5 before Loaded; that is the value BadStoredValues expects when the stored
    // block is damaged.
    double Position = 0.0;
};

// A grid whose column widths are kept outside its properties.
class Grid : public QTableWidget, public IPHiddenProps {
    Q_OBJECT
public:
    // A 3 by 3 table, so columns 0 to 2 exist for the widths the form sets.
    explicit Grid(QWidget *parent) : QTableWidget(3, 3, parent) {}
    // Called with a filer during save and restore. DefineColumnWidths hands it the grid's column
    // widths, which the path GridRetasPosicao.ColWidths reaches as a hidden property.
    void DefineProperties(TPHiddenPropsUse &filer) override
    {
        DefineColumnWidths(filer, *this);
        filer.DefineProperty("WriteOnly", nullptr, [](QDataStream &) {}); // not recorded
    }
};

// ------------------------------------------------------------ the test window

class TestForm : public QWidget {
    Q_OBJECT
public:
    // Builds the controls under the object names the dotted paths use and registers every path. It
    // then runs configure, and only then calls Loaded, so a test's changes to the settings object
    // take part in the restore.
    explicit TestForm(const std::function<void(TestForm &)> &configure = {})
    {
        // The last part of Key: the window's name becomes its own group in the store.
        setObjectName("FormStarFinder");
        // The 300 by 200 size is what the centring arithmetic in FirstRunOpensCentred and
        // BadStoredValues uses.
        resize(300, 200);
        CBNomes = new QCheckBox("Names", this);
        CBNomes->setObjectName("CBNomes");
        SpinAnimateQuant = new QSpinBox(this);
        SpinAnimateQuant->setObjectName("SpinAnimateQuant");
        // The range makes a stored 500 invalid, so BadStoredValues expects the designed 10 to
        // stay.
        SpinAnimateQuant->setRange(0, 120);
        SpinAnimateQuant->setValue(10);
        EdTimeZone = new QDoubleSpinBox(this);
        EdTimeZone->setObjectName("EdTimeZone");
        // The C locale fixes the spin box's decimal point, whatever the system locale.
        EdTimeZone->setLocale(QLocale::c());
        // The −12 to 12 range keeps −5.5 valid. The designed value is 3.
        EdTimeZone->setRange(-12, 12);
        EdTimeZone->setValue(3);
        EdGMTDate = new QLineEdit("01/01/2000", this);
        EdGMTDate->setObjectName("EdGMTDate");
        EdGMTDate->move(0, 40);
        EdLatitude = new PosEdit(this);
        EdLatitude->setObjectName("EdLatitude");
        // Set before Loaded, so a restore overwrites it and a failed restore leaves it.
        EdLatitude->Position = 38.5;
        SF = new SkyChart(this);
        SF->setObjectName("SF");
        GridRetasPosicao = new Grid(this);
        GridRetasPosicao->setObjectName("GridRetasPosicao");
        // Designed width 60 for every column; the save test changes column 1 to 95.
        for (int c = 0; c < 3; ++c)
            GridRetasPosicao->setColumnWidth(c, 60);

        // Parented to the window. OwnerMustBeAWindow shows the constructor throws when the parent
        // is not a top-level window.
        Settings = new TPFormSettings(this);
        // These three names form the path between "Software" and the window's name in Key.
        Settings->SetCompanyName("Quorvel");
        Settings->SetSoftwareName("Brisavant");
        Settings->SetSoftwareVersion("CurrentVersion");
        // With no placement stored, the window opens centred on the screen (FirstRunOpensCentred).
        Settings->ScreenCenter = true;
        // Each path starts with a child's object name and continues through properties. SF.Marks
        // is a collection, and GridRetasPosicao.ColWidths goes to the grid's hidden properties.
        for (const char *path :
             {"CBNomes.Checked", "SpinAnimateQuant.Value", "EdTimeZone.Value", "EdGMTDate.Text",
              "EdLatitude.Position", "SF.HintAstro.Font.Size", "SF.HintAstro.Font.Style", "SF.HintAstro.Font.Name",
              "SF.HintAstro.BackColor", "SF.HintAstro.Transparent", "SF.HintAstro.Frame", "SF.Recent", "SF.Extra",
              "SF.Marks", "SF.FocusTarget", "GridRetasPosicao.ColWidths"})
            Settings->AddSetting(path);
        // Counts completed saves; the tests use this count to see when a showing was saved.
        Settings->OnPostSave = [this](TPSettings *) { ++saves; };
        // Runs before Loaded, so settings such as ScreenCenter, SaveAll or the recent-file menu
        // already apply to the restore.
        if (configure)
            configure(*this);
        // The restore happens here, which is why tests read restored values straight after
        // construction without showing the window.
        Settings->Loaded();
    }
    // Runs before QWidget's destructor deletes the children. A form destroyed while shown
    // therefore saves with its controls still alive.
    ~TestForm() override { Settings->FormDestroying(); }

    QCheckBox *CBNomes;
    QSpinBox *SpinAnimateQuant;
    QDoubleSpinBox *EdTimeZone;
    QLineEdit *EdGMTDate;
    PosEdit *EdLatitude;
    SkyChart *SF;
    Grid *GridRetasPosicao;
    TPFormSettings *Settings;
    // Incremented only by OnPostSave.
    int saves = 0;
    // When true, closeEvent ignores the close and the window stays visible.
    bool refuseClose = false;

protected:
    // SavedAtMostOncePerShowing uses the ignored close to show that a refused close still saves
    // once.
    void closeEvent(QCloseEvent *e) override
    {
        if (refuseClose)
            e->ignore();
        else
            QWidget::closeEvent(e);
    }
};

namespace {

// Slash-separated, as QSettings groups are. GetRegistryKey reports the same path with backslashes.
const QString Key = "Software/Quorvel/Brisavant/CurrentVersion/FormStarFinder/";

// Each test gets its own temporary folder and store file. Error messages are collected rather than
// shown, so tests can count and compare them.
class FormSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString store;
    QStringList errors;
    int copies = 0;

    void SetUp() override
    {
        // The store is a file in the temporary folder, so tests never touch a user's settings.
        store = QDir(dir.path()).filePath("registry.conf");
        TPRegistry::SetStoreFile(store);
        // Collects every settings error message; most tests expect this list to stay empty.
        SetSettingsErrorHandler([this](const QString &m) { errors << m; });
    }
    void TearDown() override
    {
        // Resets the store path and handler, so nothing later points into the deleted temporary
        // folder.
        TPRegistry::SetStoreFile(QString());
        SetSettingsErrorHandler(nullptr);
    }
    // Continues with a copy of the store, parsed afresh as a new process would
    // (QSettings keeps the typed values it wrote in a per-process cache).
    void NewProcess()
    {
        // A numbered name not yet used in this test, so QSettings reads the copy from disk.
        const QString next = QDir(dir.path()).filePath(QString("registry%1.conf").arg(++copies));
        // With no store written yet there is nothing to copy, and the new name starts as an empty
        // store.
        if (QFile::exists(store)) {
            ASSERT_TRUE(QFile::copy(store, next));
        }
        store = next;
        TPRegistry::SetStoreFile(store);
    }
    // Opens a fresh QSettings on the current store path for every query.
    QVariant Stored(const QString &key) const { return QSettings(store, QSettings::NativeFormat).value(key); }
    bool Has(const QString &key) const { return QSettings(store, QSettings::NativeFormat).contains(key); }
    // Writes entries straight into the store and syncs them to disk before a form reads them.
    void Seed(const std::function<void(QSettings &)> &fill)
    {
        QSettings s(store, QSettings::NativeFormat);
        fill(s);
        s.sync();
    }
    // Waits until the window is exposed, so the form counts as shown; saving happens only when a
    // showing ends.
    static void Show(QWidget &w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
};

} // namespace

// Changes every bound value through its control or property, closes once, then checks both the
// stored text forms and a fresh form's restore.
TEST_F(FormSettingsTest, SavesOnCloseAndRestoresOnNextCreation)
{
    {
        TestForm form;
        Show(form);
        // A click toggles the checkbox from its designed unchecked state.
        QTest::mouseClick(form.CBNomes, Qt::LeftButton);
        ASSERT_TRUE(form.CBNomes->isChecked());
        // Selecting the text first makes the typed "42" replace the designed 10 instead of being
        // appended.
        form.SpinAnimateQuant->selectAll();
        QTest::keyClicks(form.SpinAnimateQuant, "42");
        ASSERT_EQ(form.SpinAnimateQuant->value(), 42);
        form.EdTimeZone->setValue(-5.5);
        form.EdGMTDate->selectAll();
        QTest::keyClicks(form.EdGMTDate, "05/03/2024");
        form.EdLatitude->Position = -33.25;
        FontObj *font = form.SF->HintAstro()->Font();
        font->Size = 14;
        font->Style = FontObj::fsBold | FontObj::fsItalic;
        font->Name = "Liberation Mono";
        form.SF->HintAstro()->BackColor = 0xFF0000;
        form.SF->HintAstro()->Transparent = true;
        form.SF->HintAstro()->Frame = HintObj::frShadow;
        form.SF->Recent = {"a.cht", "b ç.cht"};
        form.SF->Extra = QVariant(QString("x"));
        form.SF->Marks()->Items = {1, 2, 3};
        form.SF->FocusTarget = form.EdGMTDate;
        form.GridRetasPosicao->setColumnWidth(1, 95);
        form.move(100, 120);
        // Closing hides the window, which ends the showing and triggers exactly one save.
        form.close();
        EXPECT_EQ(form.saves, 1);
    }
    // Checked after the scope ends, so messages from the destructor's FormDestroying count too.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();

    // The stored forms, as another process reads them.
    NewProcess();
    // Booleans are stored as the names "True" and "False"; BadStoredValues shows that "true" and
    // "1" are refused.
    EXPECT_EQ(Stored(Key + "CBNomes/Checked"), QVariant("True"));
    EXPECT_EQ(Stored(Key + "SpinAnimateQuant/Value"), QVariant("42"));
    // The double is kept as a byte block rather than as text; only its length and leading bytes
    // are checked.
    const QByteArray lat = Stored(Key + "EdLatitude/Position").toByteArray();
    EXPECT_EQ(lat.size(), 14);
    EXPECT_TRUE(lat.startsWith(QByteArray::fromHex("03000000")));
    EXPECT_EQ(Stored(Key + "SF/HintAstro/Font/Size"), QVariant("14"));
    // A flag set is stored as its names joined by commas.
    EXPECT_EQ(Stored(Key + "SF/HintAstro/Font/Style"), QVariant("fsBold,fsItalic"));
    EXPECT_EQ(Stored(Key + "SF/HintAstro/Frame"), QVariant("frShadow"));
    EXPECT_EQ(Stored(Key + "SF/FocusTarget"), QVariant("EdGMTDate"));
    EXPECT_EQ(Stored(Key + "Left"), QVariant("100"));
    EXPECT_EQ(Stored(Key + "Top"), QVariant("120"));
    // The test platform's screen is 800 by 800, the same size the centring expectations assume.
    EXPECT_EQ(Stored(Key + "ScreenRes"), QVariant("800x800"));
    // The stored window block is checked only by its first bytes.
    EXPECT_TRUE(Stored(Key + "MainForm").toByteArray().startsWith(QByteArray::fromHex("0400000000")));

    // Built but never shown: everything below comes from the restore in Loaded.
    TestForm again;
    EXPECT_TRUE(again.CBNomes->isChecked());
    EXPECT_EQ(again.SpinAnimateQuant->value(), 42);
    EXPECT_DOUBLE_EQ(again.EdTimeZone->value(), -5.5);
    EXPECT_EQ(again.EdGMTDate->text(), "05/03/2024");
    EXPECT_EQ(again.EdLatitude->Position, -33.25);
    const FontObj *font = again.SF->HintAstro()->Font();
    EXPECT_EQ(font->Size, 14);
    EXPECT_EQ(font->Style, FontObj::fsBold | FontObj::fsItalic);
    EXPECT_EQ(font->Name, "Liberation Mono");
    EXPECT_EQ(again.SF->HintAstro()->BackColor, 0xFF0000);
    EXPECT_TRUE(again.SF->HintAstro()->Transparent);
    EXPECT_EQ(again.SF->HintAstro()->Frame, HintObj::frShadow);
    EXPECT_EQ(again.SF->Recent, (QStringList{"a.cht", "b ç.cht"}));
    EXPECT_EQ(again.SF->Extra.toString(), "x");
    EXPECT_EQ(again.SF->Marks()->Items, (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(again.SF->FocusTarget, again.EdGMTDate);
    EXPECT_EQ(again.GridRetasPosicao->columnWidth(1), 95);
    EXPECT_EQ(again.pos(), QPoint(100, 120));
    // Only the position moved; the restore leaves the designed 300 by 200 size.
    EXPECT_EQ(again.size(), QSize(300, 200));
    EXPECT_EQ(again.saves, 0); // never shown: nothing to save
}

// Each seeded entry is wrong in one way. The form must build without throwing and keep every
// designed value.
TEST_F(FormSettingsTest, BadStoredValuesLeaveTheDesignedValues)
{
    Seed([](QSettings &s) {
        s.setValue(Key + "CBNomes/Checked", "true");                // not the name "True"
        s.setValue(Key + "SpinAnimateQuant/Value", "500");          // beyond the control's 0..120
        s.setValue(Key + "EdTimeZone/Value", "1e400");              // not a finite number
        s.setValue(Key + "EdGMTDate/Text", QByteArray::fromHex("0700000099000000")); // text block cut short
        s.setValue(Key + "EdLatitude/Position", QByteArray::fromHex("03000000" "00000000000000c0ff7f")); // NaN
        s.setValue(Key + "SF/HintAstro/Font/Size", "99999999999"); // beyond 32 bits
        s.setValue(Key + "SF/HintAstro/Font/Name", QByteArray::fromHex("0300")); // wrong type, damaged
        s.setValue(Key + "SF/HintAstro/BackColor", "abc");          // not a number
        s.setValue(Key + "SF/HintAstro/Transparent", "1");          // not True/False
        s.setValue(Key + "SF/HintAstro/Frame", "frBogus");          // unknown enumeration name
        s.setValue(Key + "SF/Recent", QByteArray::fromHex("07000000" "05000000" "610d0a"));  // list cut short
        s.setValue(Key + "SF/Marks", QByteArray::fromHex("09000000" "0e0000")); // damaged items
        s.setValue(Key + "SF/FocusTarget", "NoSuchControl");
        s.setValue(Key + "GridRetasPosicao/ColWidths", QByteArray::fromHex("08000000" "00000003ffff")); // damaged
        s.setValue(Key + "Left", "abc");
        s.setValue(Key + "Top", QByteArray::fromHex("ff"));
    });
    {
        // Appends lines QSettings cannot read as key and value, after the seeded entries.
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("garbage without equals\n[Software\n=x\n\x01\x02\xff junk\n");
    }
    NewProcess();
    // Every expectation below is a value set in TestForm's constructor or a class default.
    TestForm form;
    EXPECT_FALSE(form.CBNomes->isChecked());
    EXPECT_EQ(form.SpinAnimateQuant->value(), 10);
    EXPECT_DOUBLE_EQ(form.EdTimeZone->value(), 3);
    EXPECT_EQ(form.EdGMTDate->text(), "01/01/2000");
    EXPECT_EQ(form.EdLatitude->Position, 38.5);
    const FontObj *font = form.SF->HintAstro()->Font();
    EXPECT_EQ(font->Size, 8);
    EXPECT_EQ(font->Name, "Liberation Sans");
    EXPECT_EQ(form.SF->HintAstro()->BackColor, 0);
    EXPECT_FALSE(form.SF->HintAstro()->Transparent);
    EXPECT_EQ(form.SF->HintAstro()->Frame, HintObj::frSingle);
    EXPECT_TRUE(form.SF->Recent.isEmpty());
    EXPECT_TRUE(form.SF->Marks()->Items.isEmpty());
    EXPECT_EQ(form.SF->FocusTarget, nullptr);
    EXPECT_EQ(form.GridRetasPosicao->columnWidth(0), 60);
    // (800 − 300) / 2 = 250 and (800 − 200) / 2 = 300.
    EXPECT_EQ(form.pos(), QPoint(250, 300)); // bad placement counts as none: centred
}

TEST_F(FormSettingsTest, SetMembersByNameUnknownNamesIgnored)
{
    // Names are matched one by one: fsBogus is skipped, and fsItalic | fsStrikeOut = 2 | 8 = 10.
    Seed([](QSettings &s) { s.setValue(Key + "SF/HintAstro/Font/Style", "fsItalic,fsBogus,fsStrikeOut"); });
    NewProcess();
    TestForm form;
    EXPECT_EQ(form.SF->HintAstro()->Font()->Style, FontObj::fsItalic | FontObj::fsStrikeOut);
}

TEST_F(FormSettingsTest, PlacementRules)
{
    // A width of −1 means no Width entry is seeded.
    struct Case {
        const char *why;
        QString res;
        int left, top, width;
        QPoint expected;
    } cases[] = {
        {"same resolution: kept", "800x800", 100, 50, -1, QPoint(100, 50)},
        {"same resolution: pulled to screen - 20", "800x800", 790, 900, -1, QPoint(780, 780)},
        {"other resolution: stored size fits", "1024x768", 900, 700, 400, QPoint(400, 600)},
        {"negative edge", "800x800", -50, -7, -1, QPoint(0, 0)},
    };
    // Worked cases on the 800 by 800 screen: 790,900 becomes 780,780, since each coordinate may be
    // at most 800 − 20. Under another stored resolution, the stored width 400 places x at 800 −
    // 400 = 400, and y at 800 − 200 = 600. Negative coordinates become 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from an empty store; Seed creates the file again.
        QFile::remove(store);
        Seed([&](QSettings &s) {
            s.setValue(Key + "ScreenRes", c.res);
            s.setValue(Key + "Left", QString::number(c.left));
            s.setValue(Key + "Top", QString::number(c.top));
            if (c.width != -1)
                s.setValue(Key + "Width", QString::number(c.width));
        });
        NewProcess();
        TestForm form;
        EXPECT_EQ(form.pos(), c.expected);
        if (c.width != -1) {
            EXPECT_EQ(form.width(), c.width);
        }
    }
}

// Nothing stored: (800 − 300) / 2 = 250 and (800 − 200) / 2 = 300.
TEST_F(FormSettingsTest, FirstRunOpensCentred)
{
    TestForm form;
    EXPECT_EQ(form.pos(), QPoint((800 - 300) / 2, (800 - 200) / 2));
    // With centring off, the position set in configure is kept but pulled inside the screen: x =
    // 800 − 300 = 500 and y = 0.
    TestForm offScreen([](TestForm &f) {
        f.Settings->ScreenCenter = false;
        f.move(700, -30);
    });
    EXPECT_EQ(offScreen.pos(), QPoint(500, 0)); // pulled inside the screen
}

// The last guard of every placement: the title bar must lie on some screen's
// work area, or the window cannot be grabbed and moved.
TEST(TitleBarOnScreen, KeptWhereReachableElsePulledOntoThePrimaryScreen)
{
    // Work areas: the primary screen, the same screen below a 27-pixel top panel, and a screen
    // placed at negative x to the left of the primary.
    const QRect primary(0, 0, 1600, 1000), belowPanel(0, 27, 1600, 973), leftScreen(-1280, 0, 1280, 1024);
    // Each case gives the known work areas, the window frame, and the expected top-left corner.
    struct Case {
        const char *why;
        QList<QRect> areas;
        QRect frame;
        QPoint expected;
    } cases[] = {
        {"on the screen", {primary}, {100, 100, 600, 400}, {100, 100}},
        {"20 pixels of title at the right edge", {primary}, {1580, 100, 600, 400}, {1580, 100}},
        {"19 pixels are too few", {primary}, {1581, 100, 600, 400}, {1000, 100}},
        {"title bar under a top panel", {belowPanel}, {0, 0, 600, 400}, {0, 27}},
        {"title bar cut by the bottom edge", {primary}, {100, 990, 600, 400}, {100, 600}},
        {"on a screen left of the primary one", {primary, leftScreen}, {-1000, 50, 600, 400}, {-1000, 50}},
        {"off every screen", {primary, leftScreen}, {3000, 2000, 600, 400}, {1000, 600}},
        {"larger than the work area", {belowPanel}, {-50, -50, 2000, 1200}, {0, 27}},
        {"no screen known", {}, {-500, -500, 600, 400}, {-500, -500}},
    };
    // Worked cases: at x 1581 only 1600 − 1581 = 19 pixels of a 600-wide title bar are on screen,
    // so x becomes 1600 − 600 = 1000. A frame at y 990 becomes 1000 − 400 = 600. A frame off every
    // screen lands at 1000,600 on the primary screen. A frame larger than the area goes to the
    // area's corner 0,27. With no areas at all, the frame is returned unchanged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TitleBarOnScreen(c.frame, c.areas), c.expected);
    }
}

// One save per showing, whether the showing ends by hiding, by a refused close, or by destruction.
TEST_F(FormSettingsTest, SavedAtMostOncePerShowing)
{
    TestForm form;
    Show(form);
    form.hide();
    // The first hide after the window was shown saves.
    EXPECT_EQ(form.saves, 1);
    form.hide();
    EXPECT_EQ(form.saves, 1); // not shown again: nothing new
    Show(form);
    form.hide();
    EXPECT_EQ(form.saves, 2);
    Show(form);
    // The close is ignored, yet the save has already happened; saves goes from 2 to 3.
    form.refuseClose = true;
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.saves, 3); // a refused close still saves
    // Another refused close within the same showing adds no save.
    form.close();
    EXPECT_EQ(form.saves, 3);
    form.refuseClose = false;
    form.close();
    EXPECT_EQ(form.saves, 3); // closing hides: still the same showing
    {
        // Shown and then destroyed without a hide or close; only the destructor's path can save
        // the click.
        TestForm shownAtDestruction;
        Show(shownAtDestruction);
        QTest::mouseClick(shownAtDestruction.CBNomes, Qt::LeftButton);
    } // destroyed while shown: saves with its controls still alive
    NewProcess();
    // "True" is the click from the form destroyed while shown.
    EXPECT_EQ(Stored(Key + "CBNomes/Checked"), QVariant("True"));
}

// With SaveAll off, only values that differ from their designed values are written, and a value
// set back to its design loses its entry.
TEST_F(FormSettingsTest, ValuesBackAtTheirDesignDropTheirStoredValues)
{
    auto unsaved = [](TestForm &f) { f.Settings->SaveAll = false; };
    {
        TestForm form(unsaved);
        Show(form);
        form.SF->HintAstro()->BackColor = 255;
        form.SF->HintAstro()->Font()->Size = 14;
        // Any non-null pointer counts as a change from the designed null.
        form.SF->FocusTarget = form.CBNomes; // designed nil: another kind, so a change
        form.close();
    }
    NewProcess();
    EXPECT_EQ(Stored(Key + "SF/HintAstro/BackColor"), QVariant("255"));
    EXPECT_EQ(Stored(Key + "SF/FocusTarget"), QVariant("CBNomes"));
    // The checkbox kept its designed unchecked state, so it has no entry.
    EXPECT_FALSE(Has(Key + "CBNomes/Checked")); // unchanged values are not written
    {
        TestForm form(unsaved);
        ASSERT_EQ(form.SF->HintAstro()->BackColor, 255);
        Show(form);
        form.SF->HintAstro()->BackColor = 0; // back to the designed value
        form.close();
    }
    NewProcess();
    // BackColor went back to 0, so its entry is removed.
    EXPECT_FALSE(Has(Key + "SF/HintAstro/BackColor"));
    // The key left without values keeps its subkey with a changed value.
    EXPECT_EQ(Stored(Key + "SF/HintAstro/Font/Size"), QVariant("14"));
    {
        TestForm form(unsaved);
        ASSERT_EQ(form.SF->HintAstro()->Font()->Size, 14);
        Show(form);
        form.SF->HintAstro()->Font()->Size = 8;
        // Both the font size and the focus target are back at their designed values, so nothing
        // under HintAstro remains changed.
        form.SF->FocusTarget = nullptr;
        form.close();
    }
    NewProcess();
    QSettings s(store, QSettings::NativeFormat);
    s.beginGroup(Key);
    s.beginGroup("SF");
    EXPECT_FALSE(s.childGroups().contains("HintAstro")); // emptied keys disappear
    EXPECT_FALSE(s.childKeys().contains("FocusTarget"));
    EXPECT_TRUE(s.childKeys().contains("Marks")); // collections always count as changed
    s.endGroup();
    EXPECT_TRUE(s.childKeys().contains("Left"));  // placement values are always written
}

// A path may start with the window's own name. It binds to the window itself, and that name
// repeats in the stored key.
TEST_F(FormSettingsTest, OwnerNameInPathAndWindowKinds)
{
    {
        TestForm form([](TestForm &f) {
            f.Settings->AddSetting("FormStarFinder.EdGMTDate.Text");
            // Only Left and Top of the placement values are written, plus ScreenRes, as the
            // expected key list shows.
            f.Settings->FormSaveOpt = pfsLeft | pfsTop; // as the celestial window
            // A recent-file length of 0 writes no MRUList entry.
            f.Settings->SetMRULength(0);
        });
        Show(form);
        form.close();
    }
    NewProcess();
    EXPECT_EQ(Stored(Key + "FormStarFinder/EdGMTDate/Text"), QVariant("01/01/2000"));
    QSettings s(store, QSettings::NativeFormat);
    s.beginGroup(Key);
    EXPECT_EQ(s.childKeys(), (QStringList{"Left", "ScreenRes", "Top"}));
    s.endGroup();

    // A leg-calculator-like window: its bound values only, under its own key.
    QWidget calc;
    calc.setObjectName("FormRouteCalculator");
    auto *spin = new QSpinBox(&calc);
    spin->setObjectName("EdNumPointsInRoute");
    spin->setValue(7);
    auto *settings = new TPFormSettings(&calc);
    settings->SetCompanyName("Tambrel");
    settings->SetSoftwareName("Bsv32");
    settings->SetSoftwareVersion("2.2");
    // With no placement values and no recent files, nothing is written directly under the window's
    // group, only the group for its control.
    settings->FormSaveOpt = 0;
    settings->SetMRULength(0);
    settings->AddSetting("EdNumPointsInRoute.Value");
    settings->Loaded();
    // GetRegistryKey joins the parts with backslashes.
    EXPECT_EQ(settings->GetRegistryKey(), "Software\\Tambrel\\Bsv32\\2.2\\FormRouteCalculator");
    Show(calc);
    calc.close();
    QSettings t(store, QSettings::NativeFormat);
    t.beginGroup("Software/Tambrel/Bsv32/2.2/FormRouteCalculator");
    EXPECT_TRUE(t.childKeys().isEmpty());
    EXPECT_EQ(t.childGroups(), QStringList{"EdNumPointsInRoute"});
    EXPECT_EQ(t.value("EdNumPointsInRoute/Value").toInt(), 7);
}

// A plain QObject and a child widget are both refused with the same message.
TEST_F(FormSettingsTest, OwnerMustBeAWindow)
{
    QObject plain;
    QWidget window;
    auto *child = new QWidget(&window);
    for (QObject *owner : {static_cast<QObject *>(&plain), static_cast<QObject *>(child)}) {
        try {
            TPFormSettings s(owner);
            ADD_FAILURE() << "no exception";
        } catch (const EPFormSettingsException &e) {
            EXPECT_STREQ(e.what(), "Parent must be a TCustomForm descendent");
        }
    }
}

TEST_F(FormSettingsTest, WriteFailuresAreReportedNeverThrown)
{
    {
        QFile f(QDir(dir.path()).filePath("file"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A regular file named "file" sits where a folder would have to be created, so writing the
    // store must fail.
    TPRegistry::SetStoreFile(QDir(dir.path()).filePath("file/registry.conf")); // no folder can be made there
    {
        TestForm form;
        Show(form);
        form.close();
        // A single message for the single save; the failure is never thrown out of close.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], "Cannot write the settings store " + QDir(dir.path()).filePath("file/registry.conf") +
                                 " (Not a directory): the settings of the windows are not kept");
    }
    // A store that cannot be read is never replaced by one holding fewer entries.
    errors.clear();
    // A folder stands where the store file belongs, so reading fails.
    const QString blocked = QDir(dir.path()).filePath("blocked.conf");
    ASSERT_TRUE(QDir().mkpath(blocked));
    TPRegistry::SetStoreFile(blocked);
    {
        TestForm form;
        // The read failure is already reported while the form is being built.
        ASSERT_EQ(errors.size(), 1); // on reading
        Show(form);
        form.close();
    }
    // The refused save says the same, so the user is told of it once.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Cannot read the settings store " + blocked +
                             " (it is a folder): the windows open with their designed settings, their changes are "
                             "not kept, and the store is left unchanged");
    // The refused save repeats the read message word for word.
    EXPECT_EQ(errors[1], errors[0]);
    // The folder is never replaced by a file.
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

// A store whose text is damaged gives the designed values; the first save
// keeps the damaged file aside and writes a new store, without the parse's
// leftovers, and says so once. Later saves of the same run use the new store.
TEST_F(FormSettingsTest, ADamagedStoreIsKeptAsideAndANewOneWritten)
{
    // Bytes with a section header that never closes: not a store Qt can parse.
    const QByteArray junk("\x13\x88=\xfe\n[\x9c\x00\x41\xe2\x82\n\x07=1\n", 16);
    {
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    {
        // The damaged store yields the designed 10.
        TestForm form;
        EXPECT_EQ(form.SpinAnimateQuant->value(), 10);
        Show(form);
        form.SpinAnimateQuant->setValue(42);
        form.close();
        EXPECT_EQ(form.saves, 1);
        // Built after the first form's save, so it reads the newly written store and gets 42.
        TestForm other; // restores from the new store
        EXPECT_EQ(other.SpinAnimateQuant->value(), 42);
        Show(other);
        other.close();
    }
    // One message, although two windows saved.
    EXPECT_EQ(errors, QStringList{"The settings store " + store + " was damaged: it is kept as " + store +
                                  ".bad and a new one is written"});
    QFile bad(store + ".bad");
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    // The kept copy holds the damaged bytes unchanged.
    EXPECT_EQ(bad.readAll(), junk);

    NewProcess();
    // Every key lies under the window's group, so nothing from the damaged parse was carried over.
    for (const QString &k : QSettings(store, QSettings::NativeFormat).allKeys())
        EXPECT_TRUE(k.startsWith(Key)) << k.toStdString();
    TestForm again;
    EXPECT_EQ(again.SpinAnimateQuant->value(), 42);
}

// A store damaged again in a later run is kept under a name of its own: the
// copy an earlier run kept stays as it was.
TEST_F(FormSettingsTest, ADamagedStoreNeverReplacesAnEarlierCopy)
{
    // An earlier run's kept copy already exists under the ".bad" name.
    const QByteArray earlier("[broken\n"), junk("\x13\x88=\xfe\n[\x9c\n", 8);
    for (const auto &[name, bytes] : {std::pair{store + ".bad", earlier}, std::pair{store, junk}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    {
        TestForm form;
        Show(form);
        form.SpinAnimateQuant->setValue(42);
        form.close();
    }
    // ".bad" is taken, so the next free name, ".bad2", is used.
    EXPECT_EQ(errors, QStringList{"The settings store " + store + " was damaged: it is kept as " + store +
                                  ".bad2 and a new one is written"});
    // Both kept copies hold exactly their own bytes.
    for (const auto &[name, bytes] : {std::pair{store + ".bad", earlier}, std::pair{store + ".bad2", junk}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), bytes) << name.toStdString();
    }
    NewProcess();
    TestForm again;
    EXPECT_EQ(again.SpinAnimateQuant->value(), 42);
}

// A store that is a symbolic link is written where the link leads; damaged,
// it is kept aside there too, and the link stays: the new store is written
// through it, not in its place.
TEST_F(FormSettingsTest, ADamagedStoreReachedByALinkIsKeptWhereTheLinkLeads)
{
    const QByteArray junk("\x13\x88=\xfe\n[\x9c\n", 8);
    ASSERT_TRUE(QDir(dir.path()).mkdir("kept"));
    // The real file sits in a subfolder, and the store path is a link to it.
    const QString real = QDir(dir.path()).filePath("kept/real.conf");
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    ASSERT_TRUE(QFile::link(real, store));
    {
        TestForm form;
        Show(form);
        form.SpinAnimateQuant->setValue(42);
        form.close();
    }
    // The message names the link as the store and the link's target as the place of the kept copy.
    EXPECT_EQ(errors, QStringList{"The settings store " + store + " was damaged: it is kept as " + real +
                                  ".bad and a new one is written"});
    // The link is still a link to the same file.
    EXPECT_EQ(QFileInfo(store).symLinkTarget(), real);
    EXPECT_FALSE(QFileInfo::exists(store + ".bad"));
    QFile bad(real + ".bad");
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), junk);
    // The new store was written through the link into the real file.
    EXPECT_EQ(QSettings(real, QSettings::NativeFormat).value(Key + "SpinAnimateQuant/Value"), QVariant("42"));
}

TEST_F(FormSettingsTest, RecentFileListAndMenu)
{
    QStringList files;
    for (const char *n : {"one.bsv", "two.bsv"}) {
        files << QDir(dir.path()).filePath(n);
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // This path is never created, so validation drops it from the restored list.
    const QString gone = QDir(dir.path()).filePath("gone.bsv");
    {
        TestForm form;
        form.Settings->SetMRULength(10); // ignored
        form.Settings->SetMRUMaxItemWidth(50); // ignored
        EXPECT_EQ(form.Settings->MRULength(), 4);
        EXPECT_EQ(form.Settings->MRUMaxItemWidth(), 200);
        // The missing file sits between the two real ones.
        form.Settings->SetMRUList({files[0], gone, files[1]});
        Show(form);
        form.close();
    }
    NewProcess();
    // The list is stored as a byte block; only its leading bytes are checked.
    EXPECT_TRUE(Stored(Key + "MRUList").toByteArray().startsWith(QByteArray::fromHex("07000000")));

    QMenu fileMenu;
    QMenu recent;
    // The submenu's own action becomes the recent-file menu item.
    QAction *recentItem = fileMenu.addMenu(&recent);
    recent.addAction("Open...");
    QString clicked;
    int clickedIndex = 0;
    // Set before Loaded, so the restored list fills the submenu at once.
    TestForm form([&](TestForm &f) {
        f.Settings->SetMRUDisplay(pmdFileOnly);
        f.Settings->SetMRUMenuItem(recentItem);
        f.Settings->OnMRUClick = [&](TPFormSettings *, QAction *, const QString &file, int index) {
            clicked = file;
            clickedIndex = index;
        };
    });
    // Restored; the missing file is dropped by the validation.
    EXPECT_EQ(form.Settings->MRUList(), files);
    // The restored files come after the existing "Open..." entry and a separator.
    const QList<QAction *> actions = recent.actions();
    ASSERT_EQ(actions.size(), 4); // "Open...", separator, two files
    EXPECT_TRUE(actions[1]->isSeparator());
    // With pmdFileOnly, only the file name is shown, after an accelerator numbered from 1.
    EXPECT_EQ(actions[2]->text(), "&1 one.bsv");
    EXPECT_EQ(actions[3]->text(), "&2 two.bsv");
    actions[3]->trigger();
    EXPECT_EQ(clicked, files[1]);
    // The index is the entry's 1-based position, not its place among the menu actions.
    EXPECT_EQ(clickedIndex, 2);
    // Shrinking the length trims both the list and the menu: 4 actions become 3.
    form.Settings->SetMRULength(1);
    EXPECT_EQ(recent.actions().size(), 3);
    EXPECT_EQ(form.Settings->MRUList(), QStringList{files[0]});
}

TEST_F(FormSettingsTest, ApplicationSettingsFeedLinkedWindows)
{
    // On the heap, so the delete below decides when its values are written.
    auto *app = new TPAppSettings;
    app->SetCompanyName("Quorvel");
    app->SetSoftwareName("Brisavant");
    app->SetSoftwareVersion("CurrentVersion");
    app->AddSetting("Units")->SetAsString("hours");
    app->Loaded();
    {
        TestForm form([&](TestForm &f) {
            auto *units = new QLineEdit("designed", &f);
            units->setObjectName("EdUnits");
            // Binds EdUnits.Text to the application value "Units" rather than to a key of the
            // window.
            f.Settings->AddSetting(QString(), "EdUnits.Text", "Units", false);
            // The application has no such value, so the bound font name keeps its design.
            f.Settings->AddSetting(QString(), "SF.HintAstro.Font.Name", "NoSuchValue", false);
            // This company name is overridden once the application settings are linked; the
            // expectation below shows the application's name.
            f.Settings->SetCompanyName("Other");
            f.Settings->SetAppSettingsCtrl(app);
        });
        EXPECT_EQ(form.Settings->CompanyName(), "Quorvel");
        EXPECT_EQ(form.findChild<QLineEdit *>("EdUnits")->text(), "hours");
        EXPECT_EQ(form.SF->HintAstro()->Font()->Name, "Liberation Sans"); // keeps its designed value
        Show(form);
        form.close();
    }
    NewProcess();
    // The linked control's value belongs to the application settings and is not saved under the
    // window's key.
    EXPECT_FALSE(Has(Key + "EdUnits/Text")); // never under the window's key
    // The application settings have not been written yet while the object still lives.
    EXPECT_FALSE(Has("Software/Quorvel/Brisavant/CurrentVersion/AppSettings/Units"));
    delete app; // written only now
    NewProcess();
    EXPECT_EQ(Stored("Software/Quorvel/Brisavant/CurrentVersion/AppSettings/Units"), QVariant("hours"));

    TPAppSettings next;
    next.SetCompanyName("Quorvel");
    next.SetSoftwareName("Brisavant");
    next.SetSoftwareVersion("CurrentVersion");
    TPSetting *units = next.AddSetting("Units");
    next.Loaded();
    EXPECT_EQ(units->AsString(), "hours");
    // FindSetting matches names case-sensitively: "units" finds nothing.
    EXPECT_EQ(next.FindSetting("Units"), units);
    EXPECT_EQ(next.FindSetting("units"), nullptr);

    // User locations: nothing happens without the handler.
    next.SaveLocation = palUser;
    // The value set here would be replaced by a restore that had a handler; UserRestore with no
    // handler leaves "days".
    units->SetAsString("days");
    next.UserRestore();
    EXPECT_EQ(units->AsString(), "days");
    QStringList seen;
    next.OnUserRestore = [&](TPSettings *, TPSetting *s) { seen << s->Name; };
    // With the handler set, each setting is passed to it once.
    next.UserRestore();
    EXPECT_EQ(seen, QStringList{"Units"});
}

namespace {
// Returns the first setting bound to exactly this path, or nullptr if none is.
TPSetting *Bound(TestForm &form, const QString &path)
{
    for (int i = 0; i < form.Settings->SettingCount(); ++i)
        if (form.Settings->Setting(i)->BoundProperty == path)
            return form.Settings->Setting(i);
    return nullptr;
}
// Returns what() of any std::exception thrown, otherwise a marker text, so EXPECT_EQ can compare
// messages.
std::string Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no exception)";
}
} // namespace

// Hidden properties and collections are read and written only as whole blocks; every typed getter
// and setter throws on them.
TEST_F(FormSettingsTest, HiddenPropertiesAndCollectionsRefuseTypedAccess)
{
    TestForm form;
    struct Case {
        const char *path;
        TPSettingKind kind;
    } cases[] = {{"GridRetasPosicao.ColWidths", TPSettingKind::HiddenProperty},
                 {"SF.Marks", TPSettingKind::Collection}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        TPSetting *s = Bound(form, c.path);
        ASSERT_NE(s, nullptr);
        // Reads the current value through the bound path and fixes the setting's kind.
        s->ReadBoundProperty();
        EXPECT_EQ(s->Kind(), c.kind);
        // Both kinds always count as changed.
        EXPECT_TRUE(s->IsChanged());
        const std::string setAs = "Cannot use SetAs functions with collections or hidden properties";
        const std::string getAs = "Cannot use GetAs functions with collections or hidden properties";
        EXPECT_EQ(Message([&] { s->SetAsInteger(1); }), setAs);
        EXPECT_EQ(Message([&] { s->SetAsString("x"); }), setAs);
        EXPECT_EQ(Message([&] { s->SetAsVariant(QVariant(1)); }), setAs);
        EXPECT_EQ(Message([&] { s->SetAsStrings({"a"}); }), setAs);
        EXPECT_EQ(Message([&] { s->AsString(); }), getAs);
        EXPECT_EQ(Message([&] { s->AsBoolean(); }), getAs);
        EXPECT_EQ(Message([&] { s->AsFloat(); }), getAs);
        QStringList list;
        EXPECT_EQ(Message([&] { s->AsStrings(list); }), getAs);
    }
    // Paths that lead nowhere read as nothing and write nothing.
    TPSetting *nowhere = form.Settings->AddSetting("NoSuchControl.Value");
    // Value is an int, so the path cannot go one step further.
    TPSetting *tooDeep = form.Settings->AddSetting("SpinAnimateQuant.Value.Extra");
    nowhere->ReadBoundProperty();
    tooDeep->ReadBoundProperty();
    EXPECT_EQ(nowhere->Kind(), TPSettingKind::None);
    EXPECT_EQ(tooDeep->Kind(), TPSettingKind::None);
    // Writing to an unresolved path does nothing, and the spin box keeps its designed 10.
    nowhere->SetAsInteger(5);
    EXPECT_EQ(form.SpinAnimateQuant->value(), 10);
}

TEST_F(FormSettingsTest, EventsAutoFlagsAndUserLocation)
{
    // Seeded as checked, so a restore that ran would check the box.
    Seed([](QSettings &s) { s.setValue(Key + "CBNomes/Checked", "True"); });
    NewProcess();
    QStringList order;
    TestForm form([&](TestForm &f) {
        f.Settings->OnPreRestore = [&](TPSettings *) { order << "PreRestore"; };
        f.Settings->OnAutoRestore = [&](TPSettings *, bool &go) {
            order << "AutoRestore";
            // Setting go to false calls off the restore; PostRestore still fires afterwards.
            go = false;
        };
        f.Settings->OnPostRestore = [&](TPSettings *) { order << "PostRestore"; };
    });
    EXPECT_EQ(order, (QStringList{"PreRestore", "AutoRestore", "PostRestore"}));
    EXPECT_FALSE(form.CBNomes->isChecked()); // the restore was called off

    // Setting go to false calls off the writing to the store, but OnPostSave still fires.
    form.Settings->OnAutoSave = [&](TPSettings *, bool &go) { go = false; };
    Show(form);
    QTest::mouseClick(form.CBNomes, Qt::LeftButton);
    form.close();
    EXPECT_EQ(form.saves, 1); // the events still fire
    EXPECT_EQ(Stored(Key + "CBNomes/Checked"), QVariant("True")); // the seeded value, untouched

    QStringList saved;
    // With the user location, each value goes to OnUserSave instead of the store.
    form.Settings->SaveLocation = pslUser;
    form.Settings->OnUserSave = [&](TPSettings *, TPSetting *s) {
        // Window values have a Name; bound values are identified by their path.
        saved << (s->Name.isEmpty() ? s->BoundProperty : s->Name);
        if (s->Name == "Left") {
            EXPECT_EQ(s->AsInteger(), form.x());
        }
    };
    form.Settings->Save();
    // The 16 bound paths come first, then 8 window values: 24 calls in all.
    ASSERT_EQ(saved.size(), form.Settings->SettingCount() + 8);
    EXPECT_EQ(saved.mid(form.Settings->SettingCount()),
              (QStringList{"Left", "Top", "Width", "Height", "MainForm", "State", "ScreenRes", "MRUList"}));

    // Stream and storage locations keep nothing.
    form.Settings->SaveLocation = pslStream;
    // Cleared so that any call made by the next Save would show.
    saved.clear();
    form.Settings->Save();
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(FormSettingsTest, StoredWindowStateIsApplied)
{
    Seed([](QSettings &s) {
        // "2" is the state the restore turns into a maximised window.
        s.setValue(Key + "State", "2");
        s.setValue(Key + "Left", "10");
    });
    NewProcess();
    TestForm form;
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    // Only Left is seeded. The expected y of 0 shows that the absent Top is not filled in by
    // centring.
    EXPECT_EQ(form.pos(), QPoint(10, 0)); // some placement stored: no centring
}

// With pmpBefore, the files go above the anchor item, with a separator on each side.
TEST_F(FormSettingsTest, RecentFilesBeforeTheirMenuItem)
{
    QStringList files;
    for (const char *n : {"a.bsv", "b.bsv"}) {
        files << QDir(dir.path()).filePath(n);
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QMenu fileMenu;
    fileMenu.addAction("Open");
    QAction *anchor = fileMenu.addAction("Recent");
    fileMenu.addAction("Exit");
    TestForm form([&](TestForm &f) {
        f.Settings->SetMRUPlacement(pmpBefore);
        f.Settings->SetMRUMenuItem(anchor);
    });
    // Setting the list after Loaded updates the menu at once.
    form.Settings->SetMRUList(files);
    QStringList texts;
    for (QAction *a : fileMenu.actions())
        texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList{"Open", "-", "&1 " + files[0], "&2 " + files[1], "-", "Recent", "Exit"}));
    form.Settings->SetMRUMenuItem(nullptr); // the old items go
    // Removing the menu item also removes the four entries it added, leaving the original three.
    EXPECT_EQ(fileMenu.actions().size(), 3);
}

// Minimising does not end a showing, so no save happens until the close; the close then stores
// state "1".
TEST_F(FormSettingsTest, MinimisingIsNoHide)
{
    TestForm form;
    Show(form);
    form.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.saves, 0);
    form.close();
    EXPECT_EQ(form.saves, 1);
    NewProcess();
    EXPECT_EQ(Stored(Key + "State"), QVariant("1"));
}

// A plain QWidget never calls FormDestroying, yet its destruction still saves.
TEST_F(FormSettingsTest, ShownWindowDestroyedWithoutFormDestroyingStillSaves)
{
    {
        QWidget plain;
        plain.setObjectName("FormPlain");
        auto *box = new QCheckBox(&plain);
        box->setObjectName("CBBox");
        auto *settings = new TPFormSettings(&plain);
        settings->AddSetting("CBBox.Checked");
        settings->Loaded();
        Show(plain);
        box->setChecked(true);
    } // ~QWidget hides the window while its controls still live
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    NewProcess();
    // No company, software or version was set, so the window's group sits directly under
    // "Software".
    EXPECT_EQ(Stored("Software/FormPlain/CBBox/Checked"), QVariant("True"));
}

#include "test_formsettings.moc"
