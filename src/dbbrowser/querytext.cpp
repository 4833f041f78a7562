#include "querytext.h"

#include <QList>

namespace {

struct Piece
{
    QString text;
    // A string literal or a quoted name, kept as it is.
    bool quoted = false;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The statement in pieces: quoted texts (with their quotes) and the SQL
// between them. A quote doubled inside a quoted text belongs to it; so does
// a quote after a backslash in an E'...' literal. An unclosed quote runs to
// the end.
QList<Piece> pieces(const QString &sql)
{
    QList<Piece> out;
    QString plain;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c != QLatin1Char('\'') && c != QLatin1Char('"')) {
            plain += c;
            ++i;
            continue;
        }
        const bool escapes = c == QLatin1Char('\'') && i > 0 &&
                             sql.at(i - 1).toLower() == QLatin1Char('e') &&
                             (i == 1 || !isWordChar(sql.at(i - 2)));
        const qsizetype start = i++;
        while (i < n) {
            if (escapes && sql.at(i) == QLatin1Char('\\') && i + 1 < n) {
                i += 2;
                continue;
            }
            if (sql.at(i) == c) {
                if (i + 1 < n && sql.at(i + 1) == c) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        if (!plain.isEmpty())
            out.append({plain, false});
        plain.clear();
        out.append({sql.mid(start, i - start), true});
    }
    if (!plain.isEmpty())
        out.append({plain, false});
    return out;
}

QString stripEnclosingQuotes(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

namespace QueryText {

QString tablePart(const QString &tableDotColumn)
{
    const qsizetype dot = tableDotColumn.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : tableDotColumn.left(dot);
}

QString columnPart(const QString &tableDotColumn)
{
    return tableDotColumn.mid(tableDotColumn.lastIndexOf(QLatin1Char('.')) + 1);
}

QString columnReference(const QString &tableDotColumn, SqlDialect dialect)
{
    const QString table = tablePart(tableDotColumn);
    const QString column = SqlText::quoteIdentifier(columnPart(tableDotColumn), dialect);
    if (table.isEmpty())
        return column;
    return SqlText::quoteQualifiedName(table, dialect) + QLatin1Char('.') + column;
}

QString tidy(const QString &statement)
{
    // A run of blanks or a "( (" never reaches across a quoted text, so each
    // piece between quoted texts takes the passes on its own.
    const QString two = QStringLiteral("  ");
    const QString one = QStringLiteral(" ");
    QString out;
    for (Piece piece : pieces(statement)) {
        if (!piece.quoted) {
            piece.text.replace(two, one);
            piece.text.replace(two, one);
            piece.text.replace(QStringLiteral("( ("), QStringLiteral("(("));
            piece.text.replace(QStringLiteral(") )"), QStringLiteral("))"));
        }
        out += piece.text;
    }
    return out;
}

QStringList editorLines(const QString &statement)
{
    QStringList lines;
    QString line;
    for (const Piece &piece : pieces(statement)) {
        if (piece.quoted) {
            line += piece.text;
            continue;
        }
        for (const QChar c : piece.text) {
            if (c == QLatin1Char('(')) {
                lines << line;
                line.clear();
            }
            line += c;
        }
    }
    lines << line;
    return lines;
}

bool isNullValue(const QString &value)
{
    return stripEnclosingQuotes(value).compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

QString stringLiteral(const QString &value)
{
    return SqlText::quoteLiteral(stripEnclosingQuotes(value));
}

bool isSingleExpression(const QString &operand)
{
    return !operand.contains(QLatin1Char(';')) && !operand.contains(QLatin1String("--")) &&
           !operand.contains(QLatin1String("/*"));
}

} // namespace QueryText
