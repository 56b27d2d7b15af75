// Settings values as a new run reads them back from the store file: a store
// whose lines hold any text gives each bound control either its stored value
// (when the text is a plain value of the control's kind and range) or leaves
// it as designed; the typed accessors of a value read from the store answer
// or refuse with the documented exception; and what is saved again reads back
// the same in the next run.
#include "settings/PRegistry.h"
#include "settings/PSetting.h"
#include "FuzzFolder.h"
#include "FuzzApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace bsv;

namespace {

QString Folder() { return QString::fromStdString(FuzzFolder("fuzz_settingsstore")); }

// The store files of an input, under the same names in every input.
// QSettings keeps what it parsed of a file, and the registry what it learnt
// of a damaged one, until an open finds the file gone: each file is removed
// after use and opened once more, so that the next input (a new run) reads
// its files afresh and no input leaves state behind. (A fresh name for each
// input would keep a parse per name, and with leak detection on an input
// that allocates more than it frees costs a whole leak check.)
QString Store(const char *name) { return Folder() + QLatin1Char('/') + QLatin1String(name); }

void Discard(const QString &store)
{
    QFile::remove(store);
    TPRegistry::SetStoreFile(store);
    TPRegistry forget;
}

struct Form {
    QWidget window;
    QSpinBox *spin = new QSpinBox(&window);
    QCheckBox *check = new QCheckBox(&window);
    QLineEdit *edit = new QLineEdit(&window);
    QDoubleSpinBox *dbl = new QDoubleSpinBox(&window);
    Form() { Reset(); }
    // The values as designed.
    void Reset()
    {
        window.setObjectName("Form");
        spin->setObjectName("Spin");
        spin->setRange(-50, 50);
        spin->setValue(7);
        check->setObjectName("Check");
        edit->setObjectName("Edit");
        edit->setText("designed");
        dbl->setObjectName("Dbl");
        dbl->setRange(-1000, 1000);
        dbl->setDecimals(3);
        dbl->setValue(1.5);
        check->setChecked(false);
    }
};

const char *const kPaths[] = {"Spin.Value", "Check.Checked", "Edit.Text", "Dbl.Value"};
const char *const kKeys[] = {"Spin\\Value", "Check\\Checked", "Edit\\Text", "Dbl\\Value", "Free"};

std::vector<std::unique_ptr<TPSetting>> Settings(Form &f)
{
    std::vector<std::unique_ptr<TPSetting>> out;
    for (const char *path : kPaths) {
        out.push_back(std::make_unique<TPSetting>(&f.window));
        out.back()->BoundProperty = QString::fromLatin1(path);
    }
    out.push_back(std::make_unique<TPSetting>(&f.window));
    out.back()->Name = QStringLiteral("Free");
    return out;
}

void RestoreAll(std::vector<std::unique_ptr<TPSetting>> &settings, const QString &store)
{
    TPRegistry::SetStoreFile(store);
    TPRegistry reg;
    for (auto &s : settings)
        s->RestoreValue(reg, QStringLiteral("F"));
}

bool Matches(const QString &text, const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
}

// Every getter answers or refuses: with the setting's own exception, or a
// conversion error for a number beyond the integer range.
void AskEveryKind(TPSetting &s)
{
    auto ask = [](auto f) {
        try {
            f();
        } catch (const EPSettingException &) {
        } catch (const ConvertError &) {
        }
    };
    ask([&] { (void)s.AsBoolean(); });
    ask([&] { (void)s.AsInteger(); });
    ask([&] { (void)s.AsFloat(); });
    ask([&] { (void)s.AsDateTime(); });
    ask([&] { (void)s.AsString(); });
    ask([&] { (void)s.AsVariant(); });
    ask([&] {
        QStringList l;
        s.AsStrings(l);
    });
}

// A value read in the next run: the same text, and the same kind except that
// an integer comes back as the text of its digits (the store keeps it so).
bool SameValue(TPSetting &a, TPSetting &b)
{
    if (a.Kind() != b.Kind() && !(a.Kind() == TPSettingKind::Integer && b.Kind() == TPSettingKind::String))
        return false;
    auto text = [](TPSetting &s) -> std::optional<QString> {
        try {
            return s.AsString();
        } catch (const Error &) {
            return std::nullopt;
        }
    };
    const std::optional<QString> ta = text(a);
    if (ta && !ta->isValidUtf16())
        return true; // see the lone surrogates below
    return ta == text(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzApp<QApplication>("fuzz_settingsstore");
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> lines = in.split('\n');
    while (lines.size() < 5)
        lines << QByteArray();
    QByteArray text = "[F]\n";
    // Without CR, quotes and backslashes no value can run on into the next
    // line or add a key of its own: each control reads its own line.
    bool plain = true;
    for (int i = 0; i < 5; ++i) {
        text += QByteArray(kKeys[i]) + '=' + lines[i] + '\n';
        plain = plain && !lines[i].contains('\r') && !lines[i].contains('"') && !lines[i].contains('\\');
    }
    // The rest as it stands (keys, values, noise) in a section of its own.
    text += "[Noise]\n";
    for (int i = 5; i < lines.size(); ++i)
        text += QByteArray(lines[i]).replace('[', '(') + '\n';
    const QString store = Store("store.conf");
    {
        QFile f(store);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(text);
    }

    // The windows live for the whole run (making widgets is the slow part);
    // each input starts from the designed values and leaves them so: what
    // its values took is freed within the input (see Discard).
    static Form form, again;
    struct Designed {
        ~Designed()
        {
            form.Reset();
            again.Reset();
        }
    } designed;
    auto settings = Settings(form);
    RestoreAll(settings, store);
    Discard(store);

    const QString spinText = QString::fromLatin1(lines[0]);
    const int spinWanted = Matches(spinText, "-?[0-9]{1,2}") && std::abs(spinText.toInt()) <= 50 ? spinText.toInt() : 7;
    if (plain && (Matches(spinText, "-?[0-9]{1,2}") || Matches(spinText, "[^0-9]*")) && form.spin->value() != spinWanted)
        std::abort();
    const QString checkText = QString::fromLatin1(lines[1]);
    if (plain && Matches(checkText, "[A-Za-z]*") && form.check->isChecked() != (checkText == QLatin1String("True")))
        std::abort();
    const QString editText = QString::fromLatin1(lines[2]);
    if (plain && Matches(editText, "[A-Za-z0-9]+") && form.edit->text() != editText)
        std::abort();
    const QString dblText = QString::fromLatin1(lines[3]);
    if (plain && Matches(dblText, "-?[0-9]{1,3}(\\.[0-9]{1,3})?") &&
        std::fabs(form.dbl->value() - dblText.toDouble()) > 1e-9)
        std::abort();
    if (plain && Matches(dblText, "[^0-9]*") && form.dbl->value() != 1.5)
        std::abort();
    for (auto &s : settings)
        AskEveryKind(*s);

    // Saved, then read in the "next run".
    const QString saved = Store("saved.conf"), next = Store("next.conf");
    {
        TPRegistry::SetStoreFile(saved);
        TPRegistry reg;
        for (auto &s : settings)
            s->SaveValue(reg, QStringLiteral("F"), true);
        reg.Flush();
    }
    if (!QFile::copy(saved, next))
        std::abort();
    Discard(saved);
    auto reread = Settings(again);
    RestoreAll(reread, next);
    Discard(next);
    TPRegistry::SetStoreFile(QString());
    // A text that is no valid UTF-16 (a lone surrogate from a "\x" escape
    // past U+FFFF) comes back with a replacement character: Qt's store.
    if (again.spin->value() != form.spin->value() || again.check->isChecked() != form.check->isChecked() ||
        (form.edit->text().isValidUtf16() && again.edit->text() != form.edit->text()) ||
        again.dbl->value() != form.dbl->value())
        std::abort();
    if (!SameValue(*settings.back(), *reread.back()))
        std::abort();
    return 0;
}
