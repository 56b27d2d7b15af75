/*
 * Converts settings values between live object properties, typed values in memory and the bytes
 * kept in the registry store. A TPSetting is bound to a dotted property path of a window. Its
 * getters re-read that property through ReadPath, and its setters push the value back through
 * WriteBoundProperty; the flags m_reading, m_writing and m_restoring keep these two from feeding
 * each other. SaveValue stores text and integers natively and every other kind as a binary block
 * of kind and payload, optionally scrambled with the setting's unique name. RestoreValue decodes
 * such blocks through ApplyBlock and the setters, then writes the property once. The PSettingCodec
 * functions define the byte formats, and hidden properties and collections are streamed with
 * QDataStream.
 */
#include "settings/PSetting.h"
#include <QTableView>

#include "base/FormatSettings.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <QStringDecoder>

#include <QDataStream>
#include <QIODevice>
#include <QWidget>
#include <QAction>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace bsv {

// ================================================================ codec

namespace PSettingCodec {

// Writes a double in the 10-byte IEEE extended layout, least significant byte first: 8 mantissa
// bytes with an explicit leading bit, then a 15-bit exponent biased by 16383 and the sign bit on
// top. Example: 1.0 gives exponent 1023, so e = 16383 (0x3FFF) and mantissa = 1<<63; the bytes are
// seven zeros, 0x80, 0xFF, 0x3F.
QByteArray DoubleToExtended(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int exp = int((bits >> 52) & 0x7FF);
    const std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);
    std::uint64_t mantissa = 0;
    int e = 0;
    // The all-ones exponent carries over with the fraction moved under the explicit top bit, so
    // infinity and NaN keep their form; ExtendedToDouble refuses both on the way back.
    if (exp == 0x7FF) { // infinity or NaN
        e = 0x7FFF;
        mantissa = (std::uint64_t(1) << 63) | (frac << 11);
    } else if (exp != 0) {
        // Normal numbers: rebias the exponent, shift the 52 fraction bits up under the explicit
        // integer bit at bit 63.
        e = exp - 1023 + 16383;
        mantissa = (std::uint64_t(1) << 63) | (frac << 11);
    } else if (frac != 0) { // subnormal double: normalise
        // The highest set bit of the fraction fixes the exponent, since a subnormal is frac *
        // 2^-1074. Example: the smallest subnormal has frac = 1, so msb = 0, e = 16383 - 1074 =
        // 15309 and mantissa = 1<<63, which again means 2^-1074.
        int msb = 63;
        while (!((frac >> msb) & 1))
            --msb;
        e = msb - 1074 + 16383;
        mantissa = frac << (63 - msb);
    }
    // Zero (both exp and frac 0) falls through with e = 0 and mantissa 0, so only the sign byte
    // can be non-zero and -0.0 keeps its sign.
    QByteArray out(10, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = char((mantissa >> (8 * i)) & 0xFF);
    const unsigned top = unsigned(e) | (negative ? 0x8000u : 0u);
    out[8] = char(top & 0xFF);
    out[9] = char(top >> 8);
    return out;
}

// Reverse of DoubleToExtended for any well-formed 10-byte value. It refuses a wrong length,
// infinity or NaN, an unnormal, and any value outside the double range, and it writes out only
// when it returns true.
bool ExtendedToDouble(const QByteArray &bytes, double &out)
{
    if (bytes.size() != 10)
        return false;
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | std::uint8_t(bytes[i]);
    const unsigned top = unsigned(std::uint8_t(bytes[8])) | unsigned(std::uint8_t(bytes[9])) << 8;
    const bool negative = top & 0x8000u;
    const int e = int(top & 0x7FFF);
    if (e == 0x7FFF)
        return false; // infinity or NaN
    if (mantissa == 0) {
        out = negative ? -0.0 : 0.0;
        return true;
    }
    // With a non-zero exponent the top mantissa bit must be set; extended denormals (e == 0) are
    // taken with the exponent of 1, as the format defines them.
    if (e != 0 && !(mantissa >> 63))
        return false; // unnormal: no value of the format
    // value = mantissa * 2^scale. Example: 1.0 has mantissa 2^63 and e = 16383, so scale = -63 and
    // the result is 1.
    const int scale = (e == 0 ? 1 : e) - 16383 - 63;
    // Shift first so the conversion to double rounds once, not twice.
    const double v = std::ldexp(double(mantissa), scale);
    // Extended exponents far above the double range overflow to infinity in ldexp and are refused
    // rather than stored as infinity.
    if (!std::isfinite(v))
        return false;
    out = negative ? -v : v;
    return true;
}

// Chains each byte into a running sum modulo 256 seeded by seed, XORs it with the key byte at that
// position, and puts the seed first so Unscramble can start the chain. Example with an empty key:
// seed 5 and bytes {3, 250} give sums 8 and 2, so the output is {5, 8, 2}.
QByteArray Scramble(const QByteArray &plain, const QByteArray &key, quint8 seed)
{
    QByteArray out;
    out.reserve(plain.size() + 1);
    out.append(char(seed));
    unsigned s = seed;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        s = (std::uint8_t(plain[i]) + s) % 256;
        // With an empty key every byte is XORed with 0, leaving only the running-sum chaining.
        const std::uint8_t k = key.isEmpty() ? 0 : std::uint8_t(key[i % key.size()]);
        out.append(char(s ^ k));
    }
    return out;
}

// Undoes Scramble: after removing the key byte, each stored sum minus the previous sum gives the
// plain byte. Example: {5, 8, 2} gives 8-5 = 3, then (2+256-8) % 256 = 250. Empty input gives
// empty output; a block of only the seed gives an empty text.
QByteArray Unscramble(const QByteArray &stored, const QByteArray &key)
{
    QByteArray plain;
    if (stored.isEmpty())
        return plain;
    unsigned prev = std::uint8_t(stored[0]);
    for (qsizetype i = 1; i < stored.size(); ++i) {
        // i starts at 1 because byte 0 is the seed, so the key index is shifted by one to match
        // Scramble's positions.
        const std::uint8_t k = key.isEmpty() ? 0 : std::uint8_t(key[(i - 1) % key.size()]);
        const unsigned d = std::uint8_t(stored[i]) ^ k;
        plain.append(char((d + 256 - prev) % 256));
        prev = d;
    }
    return plain;
}

} // namespace PSettingCodec

// ================================================================ helpers

namespace {

// Error texts for the typed getters and setters when the value is a hidden property or a
// collection.
constexpr char SetAsMsg[] = "Cannot use SetAs functions with collections or hidden properties";
constexpr char GetAsMsg[] = "Cannot use GetAs functions with collections or hidden properties";
// First byte of a collection payload; ApplyBlock refuses a collection block whose first byte
// differs.
constexpr std::uint8_t CollectionMarker = 14;

bool IsObjectKind(TPSettingKind k) { return k == TPSettingKind::HiddenProperty || k == TPSettingKind::Collection; }

// Little-endian 32-bit integer, the layout TakeInt32 reads back.
void AppendInt32(QByteArray &out, qint32 v)
{
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}

// Reads a little-endian 32-bit integer at pos and advances pos by 4. Fewer than 4 bytes left, or a
// negative pos, leaves both v and pos untouched and returns false.
bool TakeInt32(const QByteArray &in, qsizetype &pos, qint32 &v)
{
    if (pos < 0 || in.size() - pos < 4)
        return false;
    quint32 u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | std::uint8_t(in[pos + i]);
    v = qint32(u);
    pos += 4;
    return true;
}

// A 32-bit byte count followed by the text's UTF-8 bytes, with no terminator and no byte-order
// mark.
void AppendCounted(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    AppendInt32(out, qint32(bytes.size()));
    out.append(bytes);
}

// The whole rest must be one counted text; older stores may hold Windows-1252.
bool TakeCounted(const QByteArray &in, qsizetype &pos, QString &text, bool wholeRest)
{
    qint32 len = 0;
    // A negative count or one running past the end is refused before any byte is taken.
    if (!TakeInt32(in, pos, len) || len < 0 || in.size() - pos < len)
        return false;
    // With wholeRest the block must end exactly after the text, so trailing bytes make it damaged.
    if (wholeRest && in.size() - pos != len)
        return false;
    const QByteArray bytes = in.mid(pos, len);
    pos += len;
    // The writer adds no byte-order mark, so a leading U+FEFF is the text's
    // own: neither the file text rule nor QString::fromUtf8, which both
    // take it for a mark and drop it, may read it.
    const std::string utf8 = DecodeText(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QStringDecoder toText(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    text = toText(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    return true;
}

// Each line ends in CR LF, including the last one. Example: ["a", ""] becomes "a\r\n\r\n"; an
// empty list becomes an empty text.
QString StringsText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Reverse of StringsText: splits at LF, drops the single empty piece after the final line end, and
// strips one CR per line. Example: "a\r\n\r\n" splits into "a\r", "\r" and "", which gives ["a",
// ""]. A text with only LF line ends reads the same way.
QStringList TextLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

std::optional<double> TextToFloat(const QString &text) { return TryStrToFloat(text.toStdString()); }

// Property of obj named name (case-blind; an exact match wins).
QMetaProperty FindProperty(const QObject *obj, const QString &name)
{
    // indexOfProperty finds only the exact spelling, so the case-blind scan below runs only when
    // it fails. An invalid QMetaProperty means no match, and callers test isValid().
    const QMetaObject *mo = obj->metaObject();
    const QByteArray exact = name.toUtf8();
    const int idx = mo->indexOfProperty(exact.constData());
    if (idx >= 0)
        return mo->property(idx);
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return QMetaProperty();
}

// A child of the window with that object name (case-blind; an exact match wins).
QObject *FindComponent(QObject *window, const QString &name)
{
    // findChildren searches every descendant, not only direct children. The exact-case pass runs
    // over all of them before the case-blind pass, so an exact name anywhere wins over a
    // case-blind match nearer the top.
    if (!window || name.isEmpty())
        return nullptr;
    const QList<QObject *> all = window->findChildren<QObject *>();
    for (QObject *o : all)
        if (o->objectName() == name)
            return o;
    for (QObject *o : all)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

// True for properties whose type is a pointer to a QObject subclass; such properties are followed
// or set by component name rather than by value.
bool IsObjectPointer(const QMetaProperty &p) { return p.metaType().flags() & QMetaType::PointerToQObject; }

QObject *ReadObjectPointer(const QObject *obj, const QMetaProperty &p)
{
    const QVariant v = p.read(obj);
    if (!v.isValid() || !v.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return nullptr;
    // The variant holds the pointer itself, so its data is read as a QObject* stored in place.
    return *static_cast<QObject *const *>(v.constData());
}

// Every integer-like and character metatype, all bound to the Integer kind. Long and 64-bit types
// are included here but limited to 32-bit ranges in IntegerTypeRange.
bool IsIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::QChar:
    case QMetaType::Char16: case QMetaType::Char32:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

// Range of an integer property's type.
void IntegerTypeRange(int id, double &lo, double &hi)
{
    // Unsigned 64-bit and long types are capped at the 32-bit unsigned range; signed ones fall to
    // the default and get the 32-bit signed range.
    switch (id) {
    case QMetaType::UInt: case QMetaType::ULong: case QMetaType::ULongLong: lo = 0; hi = 4294967295.0; return;
    case QMetaType::Short: lo = -32768; hi = 32767; return;
    case QMetaType::UShort: case QMetaType::QChar: case QMetaType::Char16: lo = 0; hi = 65535; return;
    case QMetaType::Char: case QMetaType::SChar: lo = -128; hi = 127; return;
    case QMetaType::UChar: lo = 0; hi = 255; return;
    case QMetaType::Char32: lo = 0; hi = 0x10FFFF; return;
    default: lo = -2147483648.0; hi = 2147483647.0; return;
    }
}

// A "value" property of a control with "minimum" and "maximum" accepts only
// values between them: a stored value outside is not written.
bool WithinControlRange(const QObject *obj, const QMetaProperty &p, double v)
{
    // Only a property named "value" (any case) is checked; every other property is accepted.
    if (QString::fromLatin1(p.name()).compare(QStringLiteral("value"), Qt::CaseInsensitive) != 0)
        return true;
    const QMetaProperty minP = FindProperty(obj, QStringLiteral("minimum"));
    const QMetaProperty maxP = FindProperty(obj, QStringLiteral("maximum"));
    // Without both limits, or when either cannot be read as a number, the value is accepted.
    // Example: a control with minimum 0 and maximum 99 refuses a stored 150, and the property
    // keeps its current value.
    if (!minP.isValid() || !maxP.isValid())
        return true;
    bool okMin = false, okMax = false;
    const double lo = minP.read(obj).toDouble(&okMin);
    const double hi = maxP.read(obj).toDouble(&okMax);
    return !(okMin && okMax) || (v >= lo && v <= hi);
}

// Flag names of the set bits 0..31, in bit order, joined by ",".
QString FlagsToText(const QMetaEnum &e, quint32 value)
{
    // Only keys whose value is a single bit are named, so combined keys never appear and set bits
    // without a key are dropped. Example: with keys A = 1, B = 2 and AB = 3, the value 3 gives
    // "A,B".
    QStringList names;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(value & (quint32(1) << bit)))
            continue;
        for (int k = 0; k < e.keyCount(); ++k) {
            if (quint32(e.value(k)) == (quint32(1) << bit)) {
                names << QString::fromLatin1(e.key(k));
                break;
            }
        }
    }
    return names.join(QLatin1Char(','));
}

// Reverse of FlagsToText: ORs the single-bit keys named in the comma list. Names that match
// nothing, multi-bit keys and duplicates add nothing, so "A,B,Zz" gives 3 and an empty text gives
// 0. The match is case-sensitive.
quint32 TextToFlags(const QMetaEnum &e, const QString &text)
{
    quint32 value = 0;
    for (const QString &name : text.split(QLatin1Char(','))) {
        for (int k = 0; k < e.keyCount(); ++k) {
            const quint32 v = quint32(e.value(k));
            const bool singleBit = v != 0 && (v & (v - 1)) == 0;
            if (singleBit && QString::fromLatin1(e.key(k)) == name)
                value |= v;
        }
    }
    return value;
}

} // namespace

// ================================================================ payload codec

namespace PSettingCodec {

// Payload bytes by kind: counted UTF-8 for the text kinds, 4 bytes for an integer, 10 extended
// bytes for float and date-time, and one byte 0 or 1 for a boolean. Any other kind gives an empty
// payload.
QByteArray EncodePayload(const TPSettingValue &v)
{
    QByteArray out;
    switch (v.Kind) {
    case TPSettingKind::String:
    case TPSettingKind::Variant:
    case TPSettingKind::Strings: AppendCounted(out, v.Text); break;
    case TPSettingKind::Integer: AppendInt32(out, v.Int); break;
    case TPSettingKind::Float:
    case TPSettingKind::DateTime: out = DoubleToExtended(v.Float); break;
    case TPSettingKind::Boolean: out.append(char(v.Bool ? 1 : 0)); break;
    default: break;
    }
    return out;
}

// Decodes into a temporary and copies it into v only on success, so a damaged payload leaves v as
// it was. Every case requires the payload to be exactly its own size, with no trailing bytes.
bool DecodePayload(qint32 kind, const QByteArray &payload, TPSettingValue &v)
{
    TPSettingValue out;
    qsizetype pos = 0;
    switch (kind) {
    case 1:
    case 6:
    case 7:
        if (!TakeCounted(payload, pos, out.Text, true))
            return false;
        break;
    case 2:
        if (payload.size() != 4 || !TakeInt32(payload, pos, out.Int))
            return false;
        break;
    case 3:
    case 5:
        if (!ExtendedToDouble(payload, out.Float))
            return false;
        break;
    case 4:
        if (payload.size() != 1 || std::uint8_t(payload[0]) > 1)
            return false;
        out.Bool = payload[0] == 1;
        break;
    default:
        return false;
    }
    // The stored number becomes the kind directly, so the numbers accepted above must match
    // TPSettingKind's values, which EncodePayload's callers write as qint32(Kind).
    out.Kind = TPSettingKind(kind);
    v = out;
    return true;
}

} // namespace PSettingCodec

// ================================================================ hidden properties

void DefineColumnWidths(TPHiddenPropsUse &filer, QTableView &table)
{
    // The lambdas capture the table by reference, so the filer's entry must not be used after the
    // table is destroyed. A table without a model counts as having zero columns.
    filer.DefineProperty(
        QStringLiteral("ColWidths"),
        [&table](QDataStream &in) {
            const int columns = table.model() ? table.model()->columnCount() : 0;
            QList<qint32> widths;
            in >> widths;
            // All-or-nothing: a stream error, a count different from the current column count, or
            // any width outside 0..2000 leaves every column as it is.
            if (in.status() != QDataStream::Ok || widths.size() != columns)
                return;
            for (qint32 w : widths)
                if (w < 0 || w > 2000)
                    return;
            for (int c = 0; c < columns; ++c)
                table.setColumnWidth(c, widths[c]);
        },
        [&table](QDataStream &out) {
            const int columns = table.model() ? table.model()->columnCount() : 0;
            QList<qint32> widths;
            for (int c = 0; c < columns; ++c)
                widths << table.columnWidth(c);
            out << widths;
        });
}

// An entry lacking either stream function is dropped. Duplicate names are kept, but Find returns
// the first one registered.
void TPHiddenPropsUse::DefineProperty(const QString &name, StreamProc reader, StreamProc writer)
{
    if (reader && writer)
        m_entries.push_back(Entry{name, std::move(reader), std::move(writer)});
}

// Case-blind lookup; the pointer stays valid only while the filer lives and gains no entries.
const TPHiddenPropsUse::Entry *TPHiddenPropsUse::Find(const QString &name) const
{
    for (const Entry &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// ================================================================ error reporting

namespace {
// Function-local static, so it is constructed on first use and shared by every caller in the
// process.
TPSettingsErrorHandler &ErrorHandler()
{
    static TPSettingsErrorHandler handler;
    return handler;
}
} // namespace

void SetSettingsErrorHandler(TPSettingsErrorHandler handler) { ErrorHandler() = std::move(handler); }

// Never throws: a handler that throws, or no handler at all, falls back to a line on stderr in the
// local 8-bit encoding.
void ReportSettingsError(const QString &message) noexcept
{
    try {
        if (ErrorHandler()) {
            ErrorHandler()(message);
            return;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// ================================================================ TPSetting

TPSetting::TPSetting(QObject *window) : m_window(window) {}

TPSetting::~TPSetting() = default;

// Every character outside ASCII letters and digits becomes "_", so the name is plain ASCII and
// converts losslessly to Latin-1 for the scramble key. Example: BoundProperty "Form1.Edit1.Text"
// with an empty Name gives "Form1_Edit1_Text".
QString TPSetting::UniqueName() const
{
    QString s = BoundProperty + Name;
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum)
            c = QLatin1Char('_');
    }
    return s;
}

// Each getter calls this first, so it reports the live property rather than the last value set. It
// is skipped during WriteBoundProperty so that converting the value for writing does not overwrite
// it with the old property value.
void TPSetting::Refresh()
{
    if (!BoundProperty.isEmpty() && !m_writing)
        ReadBoundProperty();
}

void TPSetting::BeforeSet()
{
    // A setting bound to a hidden property or a collection cannot be given a plain value; the
    // value is cleared only after this check, so a refused call changes nothing.
    if (IsObjectKind(m_value.Kind))
        throw EPSettingException(SetAsMsg);
    m_value.Clear();
}

void TPSetting::AfterSet()
{
    // While the property is being read into m_value, or while RestoreValue applies stored data,
    // nothing is written back; RestoreValue writes the property once when it is done.
    if (!BoundProperty.isEmpty() && !m_reading && !m_restoring)
        WriteBoundProperty();
}

bool TPSetting::AsBoolean()
{
    Refresh();
    switch (m_value.Kind) {
    case TPSettingKind::None: return false;
    case TPSettingKind::String:
    // The text must be exactly "True", so "true" or "1" read as false.
    case TPSettingKind::Variant: return m_value.Text == QStringLiteral("True");
    case TPSettingKind::Integer: return m_value.Int != 0;
    case TPSettingKind::Float: return m_value.Float != 0.0;
    case TPSettingKind::Boolean: return m_value.Bool;
    // Date-time and string-list values are refused rather than converted.
    case TPSettingKind::DateTime: throw EPSettingException("TPSetting.AsBoolean cannot convert from TDateTime type");
    case TPSettingKind::Strings: throw EPSettingException("TPSetting.AsBoolean cannot convert from TStrings type");
    default: throw EPSettingException(GetAsMsg);
    }
}

void TPSetting::SetAsBoolean(bool v)
{
    BeforeSet();
    m_value.Kind = TPSettingKind::Boolean;
    m_value.Bool = v;
    AfterSet();
}

namespace {
// Truncation toward zero that refuses values outside the 32-bit range.
qint32 TruncToInt32(double v)
{
    // Truncation is toward zero, and NaN, infinity and values whose integer part leaves the 32-bit
    // range throw. Example: 2147483647.9 truncates to 2147483647 and is accepted, while
    // 2147483648.0 throws.
    if (!std::isfinite(v) || std::trunc(v) < -2147483648.0 || std::trunc(v) > 2147483647.0)
        throw ConvertError("Value out of the integer range");
    return qint32(std::trunc(v));
}
} // namespace

qint32 TPSetting::AsInteger()
{
    Refresh();
    switch (m_value.Kind) {
    case TPSettingKind::None: return 0;
    case TPSettingKind::String:
    case TPSettingKind::Variant: {
        const auto f = TextToFloat(m_value.Text);
        // Text that is not a number gives 0, while a number out of range throws. Example: "-3.7"
        // gives -3.
        return f ? TruncToInt32(*f) : 0;
    }
    case TPSettingKind::Integer: return m_value.Int;
    case TPSettingKind::Float: return TruncToInt32(m_value.Float);
    case TPSettingKind::Boolean: return m_value.Bool ? 1 : 0;
    case TPSettingKind::DateTime: throw EPSettingException("TPSetting.AsInteger cannot convert from TDateTime type");
    case TPSettingKind::Strings: throw EPSettingException("TPSetting.AsInteger cannot convert from TStrings type");
    default: throw EPSettingException(GetAsMsg);
    }
}

void TPSetting::SetAsInteger(qint32 v)
{
    BeforeSet();
    m_value.Kind = TPSettingKind::Integer;
    m_value.Int = v;
    AfterSet();
}

double TPSetting::AsFloat()
{
    Refresh();
    switch (m_value.Kind) {
    case TPSettingKind::None: return 0.0;
    case TPSettingKind::String:
    case TPSettingKind::Variant: return TextToFloat(m_value.Text).value_or(0.0);
    case TPSettingKind::Integer: return m_value.Int;
    case TPSettingKind::Float:
    case TPSettingKind::DateTime: return m_value.Float;
    case TPSettingKind::Boolean: return m_value.Bool ? 1.0 : 0.0;
    case TPSettingKind::Strings: throw EPSettingException("TPSetting.AsFloat cannot convert from TStrings type");
    default: throw EPSettingException(GetAsMsg);
    }
}

void TPSetting::SetAsFloat(double v)
{
    BeforeSet();
    m_value.Kind = TPSettingKind::Float;
    m_value.Float = v;
    AfterSet();
}

// Shares AsFloat's conversions, so any kind AsFloat accepts is read as a day count, and a string
// list throws.
TDateTime TPSetting::AsDateTime() { return AsFloat(); }

void TPSetting::SetAsDateTime(TDateTime v)
{
    BeforeSet();
    m_value.Kind = TPSettingKind::DateTime;
    m_value.Float = v;
    AfterSet();
}

QString TPSetting::AsString()
{
    Refresh();
    switch (m_value.Kind) {
    case TPSettingKind::None: return QString();
    case TPSettingKind::String:
    case TPSettingKind::Variant:
    case TPSettingKind::Strings: return m_value.Text;
    case TPSettingKind::Integer: return QString::number(m_value.Int);
    case TPSettingKind::Float: return QString::fromStdString(FloatToStr(m_value.Float));
    case TPSettingKind::Boolean: return m_value.Bool ? QStringLiteral("True") : QStringLiteral("False");
    case TPSettingKind::DateTime: return QString::fromStdString(DateTimeToStr(m_value.Float));
    default: throw EPSettingException(GetAsMsg);
    }
}

void TPSetting::SetAsString(const QString &v)
{
    BeforeSet();
    m_value.Kind = TPSettingKind::String;
    m_value.Text = v;
    AfterSet();
}

QVariant TPSetting::AsVariant()
{
    Refresh();
    switch (m_value.Kind) {
    case TPSettingKind::None: return QVariant(QString());
    case TPSettingKind::String:
    case TPSettingKind::Variant:
    case TPSettingKind::Strings: return QVariant(m_value.Text);
    case TPSettingKind::Integer: return QVariant(int(m_value.Int));
    case TPSettingKind::Float:
    case TPSettingKind::DateTime: return QVariant(m_value.Float);
    case TPSettingKind::Boolean: return QVariant(m_value.Bool);
    default: throw EPSettingException(GetAsMsg);
    }
}

void TPSetting::SetAsVariant(const QVariant &v)
{
    // Both checks run before BeforeSet clears the value, so a refused variant leaves the old value
    // intact.
    if (IsObjectKind(m_value.Kind))
        throw EPSettingException(SetAsMsg);
    const int id = v.typeId();
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList || id == QMetaType::QByteArrayList)
        throw EPSettingException("TPSetting.AsVariant cannot accept variant arrays");
    BeforeSet();
    m_value.Kind = TPSettingKind::Variant;
    // Only the text form is kept. Example: QVariant(5) is stored as "5" with kind Variant, and
    // AsVariant later returns it as a string variant.
    m_value.Text = v.toString();
    AfterSet();
}

// A string-list value replaces list, while any other kind appends its AsString text to whatever
// list already holds. None leaves list untouched.
void TPSetting::AsStrings(QStringList &list)
{
    Refresh();
    switch (m_value.Kind) {
    case TPSettingKind::None: return;
    case TPSettingKind::Strings: list = TextLines(m_value.Text); return;
    case TPSettingKind::HiddenProperty:
    case TPSettingKind::Collection: throw EPSettingException(GetAsMsg);
    default: list << AsString(); return;
    }
}

void TPSetting::SetAsStrings(const QStringList &list)
{
    BeforeSet();
    m_value.Kind = TPSettingKind::Strings;
    // Kept as one CR LF joined text, so it can be compared, stored and counted like the other text
    // kinds.
    m_value.Text = StringsText(list);
    AfterSet();
}

// ---------------------------------------------------------------- binding

namespace {

// Reads the property at the end of `path` (elements split at ".").
TPSettingValue ReadPath(QObject *window, QStringList elems)
{
    // Returns kind None when nothing readable is found, which callers treat as no value. A window
    // without a name never has its first path element dropped.
    TPSettingValue val;
    if (!window || elems.isEmpty())
        return val;
    if (elems.first().compare(window->objectName(), Qt::CaseInsensitive) == 0 && !window->objectName().isEmpty())
        elems.removeFirst();
    QObject *obj = window;
    // For each element a readable property of the current object is tried first, then a component
    // with that name anywhere under the window, then a hidden property of the current object.
    // Example: with "Form1.Grid.ColWidths", "Form1" is dropped and "Grid" is found as a component.
    // "ColWidths" is then a hidden property of Grid, giving kind HiddenProperty with Ref = Grid.
    for (int i = 0; i < elems.size(); ++i) {
        const QString &e = elems[i];
        const bool last = i + 1 == elems.size();
        const QMetaProperty p = FindProperty(obj, e);
        if (p.isValid() && p.isReadable()) {
            if (IsObjectPointer(p)) {
                // A null reference ends the walk with no value.
                QObject *ref = ReadObjectPointer(obj, p);
                if (!ref)
                    return val;
                if (!last) {
                    obj = ref;
                    continue;
                }
                // As the last element, a collection object is kept by reference; any other object
                // is saved as its object name, which WriteBoundProperty resolves again.
                if (dynamic_cast<IPCollection *>(ref)) {
                    val.Kind = TPSettingKind::Collection;
                    val.Ref = ref;
                } else {
                    val.Kind = TPSettingKind::String;
                    val.Text = ref->objectName();
                }
                return val;
            }
            if (!last)
                return val; // a plain value has no sub-properties
            const QVariant v = p.read(obj);
            const int id = p.metaType().id();
            if (p.isEnumType()) {
                const QMetaEnum en = p.enumerator();
                // An enum ordinal without a key leaves the kind None, so nothing is saved for it.
                const int ordinal = v.toInt();
                if (en.isFlag()) {
                    val.Kind = TPSettingKind::String;
                    val.Text = FlagsToText(en, quint32(ordinal));
                } else if (const char *key = en.valueToKey(ordinal)) {
                    val.Kind = TPSettingKind::String;
                    val.Text = QString::fromLatin1(key);
                }
            } else if (id == QMetaType::Bool) {
                // Booleans are saved as the texts "True" and "False", the only texts
                // WriteBoundProperty accepts back for a bool property.
                val.Kind = TPSettingKind::String;
                val.Text = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            } else if (IsIntegerType(id)) {
                bool ok = false;
                const qlonglong n = v.toLongLong(&ok);
                // Values outside the 32-bit range, such as an unsigned value above 2147483647,
                // leave the kind None.
                if (ok && n >= INT32_MIN && n <= INT32_MAX) {
                    val.Kind = TPSettingKind::Integer;
                    val.Int = qint32(n);
                }
            } else if (IsFloatType(id)) {
                val.Kind = TPSettingKind::Float;
                val.Float = v.toDouble();
            } else if (id == QMetaType::QString) {
                val.Kind = TPSettingKind::String;
                val.Text = v.toString();
            } else if (id == QMetaType::QStringList) {
                val.Kind = TPSettingKind::Strings;
                val.Text = StringsText(v.toStringList());
            } else if (id == QMetaType::QVariant) {
                val.Kind = TPSettingKind::Variant;
                val.Text = v.toString();
            }
            return val;
        }
        if (QObject *child = FindComponent(window, e)) {
            obj = child;
            continue;
        }
        // Hidden properties are looked up only after the element matched neither a property nor a
        // component.
        if (auto *hidden = dynamic_cast<IPHiddenProps *>(obj)) {
            TPHiddenPropsUse filer;
            hidden->DefineProperties(filer);
            if (filer.Find(e)) {
                val.Kind = TPSettingKind::HiddenProperty;
                val.Ref = obj;
                val.Text = elems.last();
            }
        }
        return val;
    }
    return val;
}

// Numeric view of a value for writing integer and float properties: integers, finite floats and
// texts that parse as numbers. A float that is NaN or infinite is refused.
bool IsNumeric(const TPSettingValue &v, double &out)
{
    switch (v.Kind) {
    case TPSettingKind::Integer: out = v.Int; return true;
    case TPSettingKind::Float: out = v.Float; return std::isfinite(out);
    case TPSettingKind::String:
    case TPSettingKind::Variant:
        if (const auto f = TextToFloat(v.Text)) {
            out = *f;
            return true;
        }
        return false;
    default: return false;
    }
}

} // namespace

void TPSetting::ReadBoundProperty()
{
    if (m_reading || BoundProperty.isEmpty())
        return;
    // The flag blocks AfterSet and nested reads while m_value is replaced.
    m_reading = true;
    m_value = ReadPath(m_window, BoundProperty.split(QLatin1Char('.')));
    m_reading = false;
}

// The default is the property's value when this is called; IsChanged compares against it.
void TPSetting::CaptureDefault()
{
    if (!BoundProperty.isEmpty())
        m_default = ReadPath(m_window, BoundProperty.split(QLatin1Char('.')));
}

void TPSetting::WriteBoundProperty()
{
    if (m_writing || BoundProperty.isEmpty() || m_value.Kind == TPSettingKind::None || !m_window)
        return;
    // Clears m_writing on every return and on an exception, so a failed write cannot leave the
    // setting unable to write again.
    struct Guard {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_writing};
    // Set before the walk because AsString, AsStrings and AsVariant below call Refresh, which must
    // not re-read the property now.
    m_writing = true;

    QStringList elems = BoundProperty.split(QLatin1Char('.'));
    QObject *window = m_window;
    if (elems.first().compare(window->objectName(), Qt::CaseInsensitive) == 0 && !window->objectName().isEmpty())
        elems.removeFirst();
    QObject *obj = window;
    for (int i = 0; i < elems.size(); ++i) {
        const QString &e = elems[i];
        const bool last = i + 1 == elems.size();
        const QMetaProperty p = FindProperty(obj, e);
        // Unlike ReadPath, the property is tried before the component here, and a name that is
        // neither ends the write.
        if (!p.isValid()) {
            QObject *child = FindComponent(window, e);
            if (!child)
                return;
            obj = child;
            continue;
        }
        if (IsObjectPointer(p)) {
            if (!last) {
                obj = ReadObjectPointer(obj, p);
                if (!obj)
                    return;
                continue;
            }
            // An object reference is set only from a text naming a component whose class inherits
            // the property's type; otherwise the current reference stays.
            if (m_value.Kind != TPSettingKind::String || !p.isWritable())
                return;
            QObject *target = FindComponent(window, m_value.Text);
            const QMetaObject *wanted = p.metaType().metaObject();
            if (!target || (wanted && !target->metaObject()->inherits(wanted)))
                return; // no such component: the reference stays
            p.write(obj, QVariant(p.metaType(), &target));
            return;
        }
        if (!last || !p.isWritable())
            return;
        const int id = p.metaType().id();
        double number = 0;
        if (p.isEnumType()) {
            const QMetaEnum en = p.enumerator();
            // Flags are written only from a text value; any other kind leaves the property alone.
            if (en.isFlag()) {
                if (m_value.Kind == TPSettingKind::String)
                    p.write(obj, QVariant(int(TextToFlags(en, m_value.Text))));
                return;
            }
            bool ok = false;
            // Enum values are matched by key name, case-sensitively; an integer value is matched
            // through its decimal text, which names no key.
            const int ordinal = en.keyToValue(AsString().toLatin1().constData(), &ok);
            if (ok) // an unknown name is not written
                p.write(obj, QVariant(ordinal));
        } else if (id == QMetaType::Bool) {
            const QString name = AsString();
            if (name == QStringLiteral("True") || name == QStringLiteral("False"))
                p.write(obj, QVariant(name == QStringLiteral("True")));
        } else if (IsIntegerType(id)) {
            double lo, hi;
            IntegerTypeRange(id, lo, hi);
            // Truncates first, then checks the type's range and the control's limits. Example: a
            // Float 3.9 written to an int "value" of a control with limits 0..10 becomes 3, while
            // -1.5 becomes -1 and is refused.
            if (IsNumeric(m_value, number) && std::trunc(number) >= lo && std::trunc(number) <= hi &&
                WithinControlRange(obj, p, std::trunc(number))) {
                QVariant v(qlonglong(std::trunc(number)));
                // The conversion to the exact integer metatype can still fail, for example for
                // character types, and then nothing is written.
                if (v.convert(p.metaType()))
                    p.write(obj, v);
            }
        } else if (IsFloatType(id)) {
            // A float property also needs the number to fit a float; a double property takes any
            // finite number.
            if (IsNumeric(m_value, number) && WithinControlRange(obj, p, number) &&
                (id == QMetaType::Double || std::fabs(number) <= std::numeric_limits<float>::max()))
                p.write(obj, id == QMetaType::Double ? QVariant(number) : QVariant(float(number)));
        } else if (id == QMetaType::QString) {
            p.write(obj, QVariant(AsString()));
        } else if (id == QMetaType::QStringList) {
            QStringList list;
            AsStrings(list);
            p.write(obj, QVariant(list));
        } else if (id == QMetaType::QVariant) {
            p.write(obj, AsVariant());
        }
        return;
    }
}

void TPSetting::CopyValueFrom(const TPSetting &other)
{
    // Copies kind, text, number and reference together, then pushes the value to this setting's
    // own bound property.
    m_value = other.m_value;
    WriteBoundProperty();
}

void TPSetting::GetValueLocation(const QString &settingsKey, QString &key, QString &valueName) const
{
    // With a Name the value sits directly under settingsKey. Otherwise the path elements before
    // the last become subkeys. Example: "Form1.Edit1.Text" under "Software\App" gives key
    // "Software\App\Form1\Edit1" and value name "Text".
    if (!Name.isEmpty()) {
        key = settingsKey;
        valueName = Name;
        return;
    }
    QStringList elems = BoundProperty.split(QLatin1Char('.'));
    valueName = elems.takeLast();
    key = settingsKey;
    for (const QString &e : elems)
        key += QLatin1Char('\\') + e;
}

bool TPSetting::IsChanged() const
{
    // A setting with no bound property has no default to match, so it always counts as changed and
    // is always saved.
    if (BoundProperty.isEmpty())
        return true;
    // Exact comparison follows, so two floats that differ only in rounding also count as a change.
    if (m_value.Kind != m_default.Kind)
        return true; // a value of another kind is a change, not a match
    switch (m_value.Kind) {
    case TPSettingKind::Integer: return m_value.Int != m_default.Int;
    case TPSettingKind::Float:
    case TPSettingKind::DateTime: return m_value.Float != m_default.Float;
    case TPSettingKind::Boolean: return m_value.Bool != m_default.Bool;
    case TPSettingKind::String:
    case TPSettingKind::Variant:
    case TPSettingKind::Strings: return m_value.Text != m_default.Text;
    // Hidden properties and collections cannot be compared and are always saved.
    case TPSettingKind::HiddenProperty:
    case TPSettingKind::Collection: return true;
    case TPSettingKind::None: return false;
    }
    return false;
}

// ---------------------------------------------------------------- stored blocks

QByteArray TPSetting::PayloadBytes() const
{
    QByteArray out;
    switch (m_value.Kind) {
    case TPSettingKind::String:
    case TPSettingKind::Variant:
    case TPSettingKind::Strings:
    case TPSettingKind::Integer:
    case TPSettingKind::Float:
    case TPSettingKind::DateTime:
    case TPSettingKind::Boolean: out = PSettingCodec::EncodePayload(m_value); break;
    case TPSettingKind::HiddenProperty: {
        // A reference that does not implement the interface gives an empty payload.
        auto *hidden = dynamic_cast<IPHiddenProps *>(m_value.Ref.data());
        if (!hidden)
            break;
        TPHiddenPropsUse filer;
        hidden->DefineProperties(filer);
        if (const auto *entry = filer.Find(m_value.Text)) {
            QDataStream s(&out, QIODevice::WriteOnly);
            // The stream version is fixed so ApplyBlock reads with the same version it was written
            // with.
            s.setVersion(QDataStream::Qt_6_0);
            entry->writer(s);
        }
        break;
    }
    case TPSettingKind::Collection: {
        auto *coll = dynamic_cast<IPCollection *>(m_value.Ref.data());
        if (!coll)
            break;
        // The marker goes first and the streamed items follow, the layout ApplyBlock checks.
        out.append(char(CollectionMarker));
        QByteArray items;
        QDataStream s(&items, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        coll->WriteItems(s);
        out.append(items);
        break;
    }
    case TPSettingKind::None: break;
    }
    return out;
}

QByteArray TPSetting::EncryptedBlock() const
{
    // An empty value gives no block, and SaveValue then writes nothing.
    if (m_value.Kind == TPSettingKind::None)
        return QByteArray();
    // Plain layout: counted "TPSOK", the kind as a 32-bit integer, then the payload. RestoreValue
    // uses the first two fields to recognise a readable block.
    QByteArray plain;
    AppendCounted(plain, QStringLiteral("TPSOK"));
    AppendInt32(plain, qint32(m_value.Kind));
    plain.append(PayloadBytes());
    // A fresh random seed makes the stored bytes differ on each save even when the value does not;
    // the seed is stored as the block's first byte.
    const auto seed = quint8(QRandomGenerator::global()->bounded(256));
    return PSettingCodec::Scramble(plain, UniqueName().toLatin1(), seed);
}

void TPSetting::ApplyBlock(qint32 kind, const QByteArray &payload)
{
    // Plain kinds go through the setters, so the usual clearing and checks run; m_restoring keeps
    // them from writing the property.
    if (kind >= 1 && kind <= 7) {
        TPSettingValue v;
        if (!PSettingCodec::DecodePayload(kind, payload, v))
            throw ConvertError("Damaged stored value");
        switch (v.Kind) {
        case TPSettingKind::String: SetAsString(v.Text); break;
        case TPSettingKind::Integer: SetAsInteger(v.Int); break;
        case TPSettingKind::Float: SetAsFloat(v.Float); break;
        case TPSettingKind::DateTime: SetAsDateTime(v.Float); break;
        case TPSettingKind::Boolean: SetAsBoolean(v.Bool); break;
        case TPSettingKind::Variant: SetAsVariant(QVariant(v.Text)); break;
        case TPSettingKind::Strings:
            // The CR LF text goes in through SetAsString and is then relabelled, keeping the lines
            // as they were saved.
            SetAsString(v.Text);
            m_value.Kind = TPSettingKind::Strings;
            break;
        default: break;
        }
        return;
    }
    switch (kind) {
    case 8: {
        // The hidden property's owner and name come from the live binding, not from the block, so
        // the block restores only into the property the setting is bound to now.
        ReadBoundProperty();
        auto *hidden = m_value.Kind == TPSettingKind::HiddenProperty ? dynamic_cast<IPHiddenProps *>(m_value.Ref.data())
                                                                     : nullptr;
        if (!hidden)
            throw ConvertError("No hidden property to restore");
        TPHiddenPropsUse filer;
        hidden->DefineProperties(filer);
        const auto *entry = filer.Find(m_value.Text);
        if (!entry)
            throw ConvertError("No hidden property to restore");
        QDataStream s(payload);
        s.setVersion(QDataStream::Qt_6_0);
        entry->reader(s);
        return;
    }
    case 9: {
        ReadBoundProperty();
        auto *coll = m_value.Kind == TPSettingKind::Collection ? dynamic_cast<IPCollection *>(m_value.Ref.data()) : nullptr;
        // A collection block must begin with the marker byte, which is skipped before the items
        // are read.
        if (!coll || payload.isEmpty() || std::uint8_t(payload[0]) != CollectionMarker)
            throw ConvertError("Damaged collection value");
        QDataStream s(payload.mid(1));
        s.setVersion(QDataStream::Qt_6_0);
        coll->ReadItems(s);
        return;
    }
    default:
        throw ConvertError("Unknown stored kind");
    }
}

void TPSetting::SaveValue(TPRegistry &reg, const QString &settingsKey, bool saveAll)
{
    // A setting with RelAppSetting set is never saved or restored by these methods.
    if (!RelAppSetting.isEmpty())
        return;
    if (BoundProperty.isEmpty() && Name.isEmpty())
        return; // no place to keep it
    // Refresh from the property so the saved value and the change check see what is on screen now.
    ReadBoundProperty();
    QString key, valueName;
    GetValueLocation(settingsKey, key, valueName);
    if (!IsChanged() && !saveAll) {
        // Back to the designed value: drop the stored one. A key left without
        // values and subkeys disappears with it.
        if (reg.OpenKey(key, false)) {
            if (reg.ValueExists(valueName))
                reg.DeleteValue(valueName);
            reg.CloseKey();
        }
        return;
    }
    // An unreadable property (kind None) leaves any stored value as it was.
    if (m_value.Kind == TPSettingKind::None)
        return;
    if (!reg.OpenKey(key, true))
        throw InOutError("Cannot open the settings key " + key.toStdString());
    // Encrypted values are always written as binary blocks, whatever their kind.
    if (Encrypted) {
        const QByteArray block = EncryptedBlock();
        if (!block.isEmpty())
            reg.WriteBinaryData(valueName, block);
        reg.CloseKey();
        return;
    }
    QByteArray block;
    switch (m_value.Kind) {
    // Texts and integers are written natively so the store stays readable. Every other kind is
    // written as a binary block of kind followed by payload.
    case TPSettingKind::String: reg.WriteString(valueName, m_value.Text); break;
    case TPSettingKind::Integer: reg.WriteInteger(valueName, m_value.Int); break;
    default:
        AppendInt32(block, qint32(m_value.Kind));
        block.append(PayloadBytes());
        reg.WriteBinaryData(valueName, block);
        break;
    }
    reg.CloseKey();
}

void TPSetting::RestoreValue(TPRegistry &reg, const QString &settingsKey)
{
    if (!RelAppSetting.isEmpty())
        return;
    QString key, valueName;
    GetValueLocation(settingsKey, key, valueName);
    if (!reg.OpenKey(key, false))
        return;
    if (!reg.ValueExists(valueName)) {
        reg.CloseKey();
        return;
    }
    // Every conversion below is all-or-nothing: on an error the value keeps
    // what it had, and only then is the property written.
    const TPSettingValue before = m_value;
    // Suppresses the property writes from each setter, so the property is written once at the end.
    m_restoring = true;
    try {
        if (Encrypted) {
            const QByteArray plain = PSettingCodec::Unscramble(reg.ReadBinaryData(valueName), UniqueName().toLatin1());
            qsizetype pos = 0;
            QString magic;
            qint32 kind = 0;
            if (!TakeCounted(plain, pos, magic, false) || magic != QStringLiteral("TPSOK") || !TakeInt32(plain, pos, kind)) {
                // A block whose text or kind cannot be read restores nothing and leaves the value
                // empty; WriteBoundProperty then skips it, so the property keeps its current
                // state.
                m_value.Clear(); // a rejected block leaves the value empty
            } else {
                ApplyBlock(kind, plain.mid(pos));
            }
        } else {
            switch (reg.GetDataType(valueName)) {
            // When the store gives a value back as text, it is kept as kind String and the getters
            // convert it.
            case TRegDataType::rdString: SetAsString(reg.ReadString(valueName)); break;
            case TRegDataType::rdInteger: SetAsInteger(reg.ReadInteger(valueName)); break;
            case TRegDataType::rdBinary: {
                const QByteArray data = reg.ReadBinaryData(valueName);
                qsizetype pos = 0;
                qint32 kind = 0;
                // Kinds 1 and 2 are refused inside an unencrypted binary block.
                if (!TakeInt32(data, pos, kind) || kind == 1 || kind == 2)
                    throw ConvertError("Damaged stored value");
                ApplyBlock(kind, data.mid(pos));
                break;
            }
            case TRegDataType::rdUnknown: break;
            }
        }
    } catch (const std::exception &) {
        // Any std::exception thrown while reading or decoding, including ConvertError from
        // ReadInteger, ReadBinaryData or ApplyBlock, restores the earlier value.
        m_value = before;
    }
    m_restoring = false;
    // Writes the restored or rolled-back value to the property; an empty value is skipped.
    WriteBoundProperty();
    reg.CloseKey();
}

} // namespace bsv
