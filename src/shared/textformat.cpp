/*
 * Formats a message in one pass from left to right. run() copies plain text and calls
 * placeholder() at each percent sign; that reads the index, width and precision, fetches the
 * argument and lets convert() turn it into text before padding it. The steps share two cursors,
 * m_pos in the format and m_argIndex in the arguments, so the order of the calls decides which
 * argument each part gets. A placeholder that fails is copied out literally and the scan goes on,
 * so one bad placeholder does not lose the rest of the message.
 */
#include "textformat.h"

#include <QLocale>
#include <QMetaType>

#include <limits>
#include <optional>

namespace {

bool isTextType(int typeId)
{
    // Char counts as text and is missing from the integer types below, so %s takes it and %d
    // refuses it.
    return typeId == QMetaType::QString || typeId == QMetaType::QChar || typeId == QMetaType::Char;
}

bool isSignedType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedType(int typeId)
{
    switch (typeId) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(int typeId)
{
    // Bool is in neither list, so the integer conversions and "*" reject it.
    return isSignedType(typeId) || isUnsignedType(typeId);
}

bool isFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// The value as the unsigned number %u and %x print: negative values of types
// up to 32 bits wrap at 32 bits, wider ones at 64 bits.
quint64 unsignedValue(const QVariant &v)
{
    const int typeId = v.typeId();
    if (isUnsignedType(typeId))
        return v.toULongLong();
    const qint64 value = v.toLongLong();
    // The size is asked for instead of being derived from the type's name, because Long has 4
    // bytes on some platforms and 8 on others. An int of -1 gives FFFFFFFF with %x, a 64-bit -1
    // gives sixteen F digits.
    if (QMetaType(typeId).sizeOf() <= 4)
        return quint32(qint32(value));
    return quint64(value);
}

QLocale numberLocale(bool grouped)
{
    // This is a copy of the default locale, so changing its options affects nobody else. Both
    // branches set the grouping flag explicitly, which makes the result independent of the
    // default's own setting.
    QLocale locale;
    if (grouped)
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    else
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// "1.5e+03" -> "1.5E+003" with the locale's decimal separator.
QString classicExponent(QString text, const QLocale &locale)
{
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    // Numbers written without an exponent, as %g often produces, leave here with only their
    // decimal separator changed.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    QChar sign = QLatin1Char('+');
    if (!exponent.isEmpty() &&
        (exponent.front() == QLatin1Char('+') || exponent.front() == QLatin1Char('-'))) {
        sign = exponent.front();
        exponent.remove(0, 1);
    }
    while (exponent.size() < 3)
        exponent.prepend(QLatin1Char('0'));
    return mantissa + QLatin1Char('E') + sign + exponent;
}

// Good for one run only, since the cursors are never reset. It holds references, so the format and
// the arguments must outlive it.
class Formatter
{
public:
    Formatter(const QString &format, const QVariantList &args) : m_format(format), m_args(args) {}

    QString run(bool *ok)
    {
        const qsizetype n = m_format.size();
        while (m_pos < n) {
            const qsizetype percent = m_format.indexOf(QLatin1Char('%'), m_pos);
            if (percent < 0) {
                m_out += QStringView(m_format).mid(m_pos);
                break;
            }
            m_out += QStringView(m_format).mid(m_pos, percent - m_pos);
            m_pos = percent + 1;
            if (m_pos >= n) {
                m_out += QLatin1Char('%');
                break;
            }
            if (m_format.at(m_pos) == QLatin1Char('%')) {
                m_out += QLatin1Char('%');
                ++m_pos;
                continue;
            }
            // placeholder() leaves m_pos behind everything it has read, at least behind the
            // percent sign, so each round of the loop makes progress.
            placeholder(percent);
        }
        if (ok)
            *ok = m_good;
        return m_out;
    }

private:
    // A number or "*" at m_pos; nullopt when neither is there. A "*" takes the
    // next argument, which must be an integer; *bad is set when it is not.
    std::optional<qint64> numberOrStar(bool *bad)
    {
        const qsizetype n = m_format.size();
        if (m_pos < n && m_format.at(m_pos) == QLatin1Char('*')) {
            ++m_pos;
            const QVariant *arg = nextArg();
            if (!arg || !isIntegerType(arg->typeId())) {
                *bad = true;
                // The caller keeps parsing after this, so that the whole placeholder is consumed
                // and can be copied out in one piece.
                return 0;
            }
            // Unsigned values are capped before the conversion to signed; a huge one would
            // otherwise turn negative and be taken for left alignment.
            return isUnsignedType(arg->typeId())
                       ? qint64(qMin<quint64>(arg->toULongLong(), MaxFormatWidth))
                       : arg->toLongLong();
        }
        const auto isDigit = [this](qsizetype at) {
            const char16_t c = m_format.at(at).unicode();
            return c >= u'0' && c <= u'9';
        };
        if (m_pos >= n || !isDigit(m_pos))
            return std::nullopt;
        qint64 value = 0;
        while (m_pos < n && isDigit(m_pos)) {
            // Once the value reaches the int limit, further digits are skipped but not added, so a
            // digit run of any length cannot overflow. The exact number no longer matters there,
            // as widths and precisions are capped much lower.
            if (value < std::numeric_limits<int>::max())
                value = value * 10 + (m_format.at(m_pos).unicode() - '0');
            ++m_pos;
        }
        return value;
    }

    const QVariant *nextArg()
    {
        // The cursor moves only when an argument exists. The pointer returned points into m_args
        // and is not owned by the caller.
        if (m_argIndex < 0 || m_argIndex >= m_args.size())
            return nullptr;
        return &m_args.at(m_argIndex++);
    }

    void placeholder(qsizetype start)
    {
        const qsizetype n = m_format.size();
        bool bad = false;
        bool left = false;
        std::optional<qint64> width;
        std::optional<qint64> precision;

        // A leading number may be an index or a width, and only the next character tells which. In
        // "%1:5d" the colon makes 1 the index and 5 is read as the width; in "%5d" the 5 is the
        // width itself.
        std::optional<qint64> first = numberOrStar(&bad);
        if (first && m_pos < n && m_format.at(m_pos) == QLatin1Char(':')) {
            ++m_pos;
            if (*first < 0 || *first >= m_args.size())
                bad = true;
            else
                m_argIndex = int(*first);
            first.reset();
        }
        if (first) {
            width = first;
        } else {
            if (m_pos < n && m_format.at(m_pos) == QLatin1Char('-')) {
                left = true;
                ++m_pos;
            }
            width = numberOrStar(&bad);
        }
        if (m_pos < n && m_format.at(m_pos) == QLatin1Char('.')) {
            ++m_pos;
            precision = numberOrStar(&bad);
            // A point without a number means precision 0, which differs from no precision: "%.f"
            // prints no decimals, "%f" prints two.
            if (!precision)
                precision = 0;
        }
        if (m_pos >= n) {
            fail(start);
            return;
        }
        const QChar conversion = m_format.at(m_pos).toLower();
        // The conversion letter is passed before bad is examined, so that fail() copies it along
        // with the rest.
        ++m_pos;
        if (bad) {
            fail(start);
            return;
        }
        // Only "*" can deliver a negative width: -5 means five characters, aligned left.
        if (width && *width < 0) {
            left = true;
            width = -*width;
        }
        if (precision && *precision < 0)
            precision.reset();
        const int w = width ? int(qMin<qint64>(*width, MaxFormatWidth)) : 0;
        const std::optional<int> prec =
            precision ? std::optional<int>(int(qMin<qint64>(*precision, MaxFormatWidth)))
                      : std::nullopt;

        // The argument is used up even if convert() refuses it, so later placeholders keep their
        // own arguments. "%d %s" with the texts "a" and "b" gives "%d b".
        const QVariant *arg = nextArg();
        if (!arg) {
            fail(start);
            return;
        }
        std::optional<QString> text = convert(conversion.unicode(), *arg, prec);
        if (!text) {
            fail(start);
            return;
        }
        // The width is a minimum and longer text is never cut. Padding is done with spaces, so 42
        // with "%5.3d" becomes 042 behind two spaces.
        if (text->size() < w) {
            const QString pad(w - text->size(), QLatin1Char(' '));
            *text = left ? *text + pad : pad + *text;
        }
        m_out += *text;
    }

    static std::optional<QString> convert(char16_t conversion, const QVariant &arg,
                                          std::optional<int> prec)
    {
        const int typeId = arg.typeId();
        switch (conversion) {
        case u'd': {
            if (!isIntegerType(typeId))
                return std::nullopt;
            bool negative = false;
            quint64 magnitude;
            if (isUnsignedType(typeId)) {
                magnitude = arg.toULongLong();
            } else {
                const qint64 value = arg.toLongLong();
                negative = value < 0;
                // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
                // magnitude does not fit the signed type.
                magnitude = negative ? 0 - quint64(value) : quint64(value);
            }
            QString digits = QString::number(magnitude);
            if (prec && digits.size() < *prec)
                digits.prepend(QString(*prec - digits.size(), QLatin1Char('0')));
            // The sign is added after the zeros and is not counted in the precision: -5 with
            // precision 3 gives "-005".
            return negative ? QLatin1Char('-') + digits : digits;
        }
        case u'u':
        case u'x': {
            if (!isIntegerType(typeId))
                return std::nullopt;
            QString digits = QString::number(unsignedValue(arg), conversion == u'x' ? 16 : 10);
            if (conversion == u'x')
                digits = digits.toUpper();
            if (prec && digits.size() < *prec)
                digits.prepend(QString(*prec - digits.size(), QLatin1Char('0')));
            return digits;
        }
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': {
            if (!isFloatType(typeId) && !isIntegerType(typeId))
                return std::nullopt;
            // Integers are accepted here too, but beyond 2^53 a double can no longer hold every
            // one of them exactly.
            const double value = arg.toDouble();
            if (conversion == u'f' || conversion == u'n') {
                return numberLocale(conversion == u'n').toString(value, 'f', prec.value_or(2));
            }
            if (conversion == u'm')
                return numberLocale(true).toCurrencyString(value, QString(), prec.value_or(2));
            const QLocale locale = numberLocale(false);
            if (conversion == u'e') {
                // For %e the precision counts all significant digits, while the library counts
                // those behind the point, hence the minus one below. 1500 with precision 3 gives
                // 1.50E+003 in a locale with a decimal point. The lower bound of 1 keeps that
                // count from going negative.
                const int digits = qBound(1, prec.value_or(15), 18);
                return classicExponent(QString::number(value, 'e', digits - 1), locale);
            }
            const int digits = qBound(1, prec.value_or(15), 18);
            return classicExponent(QString::number(value, 'g', digits), locale);
        }
        case u's': {
            QString text;
            if (isTextType(typeId))
                text = arg.toString();
            else if (isSignedType(typeId))
                text = QString::number(arg.toLongLong());
            else if (isUnsignedType(typeId))
                text = QString::number(arg.toULongLong());
            else if (isFloatType(typeId))
                text = numberLocale(false).toString(arg.toDouble(), 'g', 15);
            else
                return std::nullopt;
            // This cuts numbers as well: 12345 with "%.3s" gives "123".
            if (prec && text.size() > *prec)
                text.truncate(*prec);
            return text;
        }
        default:
            return std::nullopt;
        }
    }

    void fail(qsizetype start)
    {
        // Copies from the percent sign up to m_pos, so callers must have moved m_pos past what
        // they want shown. m_good is never set back, and one failure marks the whole result.
        m_out += QStringView(m_format).mid(start, m_pos - start);
        m_good = false;
    }

    const QString &m_format;
    const QVariantList &m_args;
    QString m_out;
    qsizetype m_pos = 0;
    int m_argIndex = 0;
    bool m_good = true;
};

} // namespace

QString FormatText(const QString &format, const QVariantList &args, bool *ok)
{
    return Formatter(format, args).run(ok);
}
