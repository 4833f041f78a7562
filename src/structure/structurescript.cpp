/*
 * Builds the SQL script for the chosen tables as a list of text lines. Lines turns the chosen
 * indexes into sorted names and uses that order for the DROP, CREATE and foreign key parts.
 * Comment statements are gathered while the tables are written but put at the very end. Names go
 * through one quoting function, and each statement is followed by a line with "/".
 */
#include "structurescript.h"

#include "platform/sqltext.h"

#include <algorithm>

namespace StructureScript {

namespace {

// Pads line with blanks to width, always leaving at least one blank.
void padTo(QString &line, int width)
{
    // "  ID" padded to 30 gets 26 blanks. Text that already fills the width still gets one, so a
    // long name cannot run into its type.
    if (line.size() >= width)
        line += QLatin1Char(' ');
    else
        line += QString(width - line.size(), QLatin1Char(' '));
}

} // namespace

QString Name(const QString &name)
{
    return SqlText::quoteIdentifier(name, SqlDialect::Generic);
}

bool HasSize(const QString &size)
{
    const QString trimmed = size.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool number = false;
    // toLongLong gives 0 and clears number when the text is no whole number. So "30" is written,
    // "0" and "-1" are not, and "10,2" is, because it does not parse.
    const qlonglong value = trimmed.toLongLong(&number);
    return !number || value > 0;
}

QStringList Lines(const StructureModel &model, const QSet<int> &chosen, const Options &options)
{
    QStringList out;
    QStringList names;
    // Going through the model's indexes and not the set means an index outside the list is simply
    // ignored.
    for (int i = 0; i < model.tables.size(); ++i) {
        if (chosen.contains(i))
            names << model.tables[i].Name;
    }
    // Character-code order: "A", "B", "a".
    std::sort(names.begin(), names.end());

    // All drops come before the first CREATE, so no drop can remove a table the script has just
    // made.
    if (options.drops) {
        for (const QString &name : std::as_const(names)) {
            QString line = QStringLiteral("DROP TABLE ") + Name(name);
            if (options.dropsCascade)
                line += QStringLiteral(" CASCADE CONSTRAINTS");
            out << line << QStringLiteral("/") << QString();
        }
    }

    QStringList comments;
    for (const QString &name : std::as_const(names)) {
        for (const ttabla &table : model.tables) {
            if (table.Name != name)
                continue;
            out << QStringLiteral("CREATE TABLE ") + Name(table.Name) + QStringLiteral(" (");
            // Gathered here, where table and columns are at hand, and written after the foreign
            // keys.
            if (options.comments)
                comments << QStringLiteral("COMMENT ON TABLE ") + Name(table.Name) +
                                QStringLiteral(" IS ") + SqlText::quoteLiteral(table.Description);
            QString primaryKey;
            bool first = true;
            for (const tcols &column : model.columns) {
                // Shadows only stand for a column of another table, so they are no columns of this
                // one.
                if (column.IsShadow || column.TableId != table.Id)
                    continue;
                // The comma goes onto the previous line once another column is known to follow, so
                // the last column has none, as SQL demands.
                if (!first)
                    out.last() += QLatin1Char(',');
                first = false;
                QString line = QStringLiteral("  ") + Name(column.Name);
                padTo(line, 30);
                line += column.Type;
                if (HasSize(column.Size))
                    line += QLatin1Char('(') + column.Size + QLatin1Char(')');
                // The default must stand before NOT NULL. Either of them starts at position 50, or
                // one blank after a longer line.
                if (!column.Default.isEmpty()) {
                    padTo(line, 50);
                    line += QStringLiteral("DEFAULT ") + column.Default;
                    if (column.Required)
                        line += QStringLiteral(" NOT NULL");
                } else if (column.Required) {
                    padTo(line, 50);
                    line += QStringLiteral("NOT NULL");
                }
                // Collects the key in column order, with the bracket left open: "PRIMARY KEY
                // (ID,CODE". It is closed once all columns are through.
                if (column.PrimaryKey) {
                    primaryKey += primaryKey.isEmpty() ? QStringLiteral("PRIMARY KEY (")
                                                       : QStringLiteral(",");
                    primaryKey += Name(column.Name);
                }
                out << line;
                if (options.comments)
                    comments << QStringLiteral("COMMENT ON COLUMN ") + Name(table.Name) +
                                    QLatin1Char('.') + Name(column.Name) + QStringLiteral(" IS ") +
                                    SqlText::quoteLiteral(column.Description);
            }
            // A key implies at least one column line, so out.last() is a column and takes the
            // comma that divides it from the key.
            if (!primaryKey.isEmpty()) {
                out.last() += QLatin1Char(',');
                out << QStringLiteral("  ") + primaryKey + QLatin1Char(')');
            }
            out << QStringLiteral(")") << QStringLiteral("/") << QString();
        }
    }

    // Foreign keys wait until all tables are created, because a reference needs its target to
    // exist and two tables may refer to each other.
    const StructureIndex index(model);
    for (const QString &name : std::as_const(names)) {
        for (const tconstr &k : model.constrs) {
            const StructureModel::End from = index.end(k.FromId);
            const StructureModel::End to = index.end(k.ToId);
            // Both ends must resolve to a column and its table; a reference with a loose end is
            // left out.
            if (!from.source || !to.source || !from.table || !to.table)
                continue;
            // Only the referring table has to be chosen. The target need not be, so the script may
            // refer to a table it does not create.
            if (from.table->Name != name)
                continue;
            // A shadow's fixed link resolves to one column: no key.
            if (from.table->Name == to.table->Name && from.source->Name == to.source->Name)
                continue;
            out << QStringLiteral("ALTER TABLE ") + Name(from.table->Name) +
                       QStringLiteral(" ADD  FOREIGN KEY (") + Name(from.source->Name) +
                       QStringLiteral(") REFERENCES ") + Name(to.table->Name) +
                       QStringLiteral(" (") + Name(to.source->Name) + QLatin1Char(')')
                << QStringLiteral("/");
        }
    }

    for (const QString &comment : std::as_const(comments))
        out << comment << QStringLiteral("/");
    return out;
}

} // namespace StructureScript
