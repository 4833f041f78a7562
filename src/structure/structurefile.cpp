/*
 * Turns a structure model into the lines of a structure file and back. Reading goes through one
 * Reader, which holds the lines, the position and the first failure, while helpers take the fields
 * in file order. Tables come first, then columns, then references, because later records name
 * earlier ones by id or list position. A record's stored ids are therefore translated once the
 * list they point into is filled. On failure the result is emptied, so a caller gets a whole model
 * or none.
 */
#include "structurefile.h"

#include "platform/codepage.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// Stands for an empty default or limit. An empty line there would look like the end of the record
// to readColumnTail.
const QString kEmptyMark = QStringLiteral("#");

// Ids and positions add up as 32-bit numbers do in the file: wrapping, never
// undefined.
qint32 add(qint32 a, qint32 b)
{
    // Unsigned arithmetic wraps: 2147483647 plus 1 gives -2147483648.
    return qint32(quint32(a) + quint32(b));
}

// A value on one line of its own.
QString oneLine(const QString &value)
{
    // Each character is replaced by itself, so a CR LF pair becomes two blanks.
    QString line = value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString firstField(const QString &value)
{
    const QString line = oneLine(value);
    return line.isEmpty() ? QStringLiteral(" ") : line;
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString orMark(const QString &value)
{
    return value.isEmpty() ? kEmptyMark : oneLine(value);
}

QString withoutMark(const QString &value)
{
    return value == kEmptyMark ? QString() : value;
}

// A number where the older layout stored a list position.
bool isPosition(qint32 id)
{
    // The range is 0 up to, but not including, the shadow table id. Negative numbers and the
    // shadow id itself count as ids; column ids are tested against the same bound.
    return id >= 0 && id < StructureModel::ShadowTableId;
}

class Reader
{
public:
    // Splitting at LF and then dropping a CR accepts both line endings. A file that ends in "x",
    // CR LF, CR LF splits into "x" and two empty lines; the last one goes and the record's
    // separator stays.
    explicit Reader(const QByteArray &bytes)
    {
        m_lines = CodePage::fromWin1250(bytes).split(QLatin1Char('\n'));
        for (QString &line : m_lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
        // The CR LF after the last value ends a line; it starts none.
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }

    QString error() const { return m_error; }

    // Takes the next line. At the end it fails and leaves *out untouched.
    bool line(QString *out)
    {
        if (m_next >= m_lines.size())
            return fail(QStringLiteral("az állomány itt váratlanul véget ér"));
        *out = m_lines[m_next++];
        return true;
    }

    // A line that older files leave out: empty at the end of the file.
    QString optionalLine() { return m_next < m_lines.size() ? m_lines[m_next++] : QString(); }

    // The first line of a record: the empty lines before it are skipped.
    bool firstLine(QString *out)
    {
        // This passes over the separator left by the record before, and over extra empty lines. A
        // description of one blank is not empty, so it is kept.
        while (m_next < m_lines.size() && m_lines[m_next].isEmpty())
            ++m_next;
        return line(out);
    }

    bool integer(qint32 *out)
    {
        QString text;
        if (!line(&text))
            return false;
        return toInteger(text, out);
    }

    // Any number but 0 is true here, while the flags in a column's tail must be exactly "1".
    bool flag(bool *out)
    {
        qint32 value = 0;
        if (!integer(&value))
            return false;
        *out = value != 0;
        return true;
    }

    // Blanks around the number are allowed, an empty text is not. The line has been taken already,
    // so m_next is its number counted from 1: after reading index 4 it is 5.
    bool toInteger(const QString &text, qint32 *out)
    {
        bool ok = false;
        const QString trimmed = text.trimmed();
        const qint32 value = trimmed.toInt(&ok, 10);
        if (!ok)
            return fail(QStringLiteral("\"%1\" nem egész szám").arg(text), m_next);
        *out = value;
        return true;
    }

private:
    // lineNumber counts from 1; by default the line that could not be read.
    bool fail(const QString &why, qsizetype lineNumber = -1)
    {
        m_error =
            QStringLiteral("%1. sor: %2").arg(lineNumber < 0 ? m_next + 1 : lineNumber).arg(why);
        return false;
    }

    QStringList m_lines;
    qsizetype m_next = 0;
    QString m_error;
};

// The chain stops at the first field that fails, and its order is the order of the lines in the
// file. Swapping two calls would misread files.
bool readTable(Reader &r, const StructureFile::Shifts &shift, ttabla *t)
{
    qint32 id = 0;
    if (!r.firstLine(&t->Description) || !r.line(&t->Name) || !r.line(&t->Database) ||
        !r.integer(&id) || !r.flag(&t->Visible) || !r.integer(&t->X) || !r.integer(&t->Y) ||
        !r.flag(&t->Selected) || !r.integer(&t->Width) || !r.integer(&t->Height))
        return false;
    // The older layout numbered tables from 0; they go above the shadow
    // table id, where no new table id goes either.
    t->Id = isPosition(id) ? add(id, std::max(shift.tableId, StructureModel::FirstIdBase))
                           : add(id, shift.tableId);
    t->X = add(t->X, shift.x);
    t->Y = add(t->Y, shift.y);
    // The header height is not stored in the file.
    t->HeaderHeight = 0;
    // Shorter records lack this line, so the separator or the end of the file is found instead and
    // means true. If the value is there, its separator is left for the next firstLine.
    const QString autoSize = r.optionalLine();
    if (autoSize.isEmpty()) {
        t->AutoSize = true;
    } else {
        qint32 value = 0;
        if (!r.toInteger(autoSize, &value))
            return false;
        t->AutoSize = value != 0;
    }
    return true;
}

// The column's tail after H: each step only while its line is not empty (an
// empty line is the record's separator).
bool readColumnTail(Reader &r, tcols *c, qint32 *sourceId)
{
    // Stopping early is success: fields not reached keep the values they had, and *sourceId stays
    // as the caller set it. The empty line that ends the tail is used up.
    QString line;
    auto next = [&] {
        line = r.optionalLine();
        return !line.isEmpty();
    };
    const QLatin1String one("1");
    if (!next())
        return true;
    c->IsShadow = line == one;
    if (!next())
        return true;
    if (!r.toInteger(line, sourceId))
        return false;
    if (!next())
        return true;
    c->Required = line == one;
    if (!next())
        return true;
    c->PrimaryKey = line == one;
    if (!next())
        return true;
    // Once a default is present, the limits and the separator are taken without a test, so an
    // empty limit cannot end the record early.
    c->Default = withoutMark(line);
    c->Min = withoutMark(r.optionalLine());
    c->Max = withoutMark(r.optionalLine());
    r.optionalLine(); // the separator
    return true;
}

} // namespace

namespace StructureFile {

QByteArray write(const StructureModel &model)
{
    QStringList lines;
    // Three counts, then 12, 19 and 7 lines for a record, separators included. Two tables, five
    // columns and one reference give 3 + 24 + 95 + 7 = 129 lines. A new field changes these
    // numbers and the matching reader.
    lines.reserve(3 + model.tables.size() * 12 + model.columns.size() * 19 +
                  model.constrs.size() * 7);
    lines << QString::number(model.tables.size()) << QString::number(model.columns.size())
          << QString::number(model.constrs.size());
    for (const ttabla &t : model.tables) {
        lines << firstField(t.Description) << oneLine(t.Name) << oneLine(t.Database)
              << QString::number(t.Id) << flag(t.Visible) << QString::number(t.X)
              << QString::number(t.Y) << flag(t.Selected) << QString::number(t.Width)
              << QString::number(t.Height) << flag(t.AutoSize) << QString();
    }
    for (const tcols &c : model.columns) {
        // The order must match the column loop in read and then readColumnTail.
        lines << firstField(c.Description) << oneLine(c.Name) << QString::number(c.Id)
              << QString::number(c.TableId) << flag(c.Selected) << oneLine(c.Type)
              << oneLine(c.Size) << QString::number(c.X) << QString::number(c.Y)
              << QString::number(c.W) << QString::number(c.H) << flag(c.IsShadow)
              << QString::number(c.SourceId) << flag(c.Required) << flag(c.PrimaryKey)
              << orMark(c.Default) << orMark(c.Min) << orMark(c.Max) << QString();
    }
    for (const tconstr &r : model.constrs) {
        lines << QString::number(r.FromId) << QString::number(r.ToId) << QString::number(r.X)
              << QString::number(r.Y) << flag(r.Selected) << QString::number(r.Kind) << QString();
    }
    QString text = lines.join(QStringLiteral("\r\n"));
    text += QStringLiteral("\r\n");
    return CodePage::toWin1250(text);
}

Shifts mergeShifts(const StructureModel &model)
{
    Shifts shift;
    shift.tableId = 1;
    if (!model.tables.isEmpty()) {
        // Starts from a real record rather than 0, so that a list of negative ids still gives its
        // own largest.
        qint32 largest = model.tables.first().Id;
        for (const ttabla &t : model.tables)
            largest = std::max(largest, t.Id);
        shift.tableId = add(largest, 1);
    }
    shift.columnId = 1;
    if (!model.columns.isEmpty()) {
        const tcols &first = model.columns.first();
        qint32 largest = first.Id;
        // Right and lower edges are maximised separately and may come from different columns. X
        // 300 with W 120 gives an x shift of at least 420.
        shift.x = add(first.X, first.W);
        shift.y = add(first.Y, first.H);
        for (const tcols &c : model.columns) {
            largest = std::max(largest, c.Id);
            shift.x = std::max(shift.x, add(c.X, c.W));
            shift.y = std::max(shift.y, add(c.Y, c.H));
        }
        shift.columnId = add(largest, 1);
    }
    return shift;
}

bool read(const QByteArray &bytes, const StructureModel &into, bool merge, StructureModel *loaded,
          QString *error)
{
    // Emptied before into is looked at, so the two must not be the same model in a merge.
    loaded->clear();
    const Shifts shift = merge ? mergeShifts(into) : Shifts();
    Reader r(bytes);
    // Hands on the reader's message, if one is wanted, and drops the records read so far.
    auto failed = [&] {
        if (error)
            *error = r.error();
        loaded->clear();
        return false;
    };

    qint32 tableCount = 0;
    qint32 columnCount = 0;
    qint32 constrCount = 0;
    // A count larger than the file holds fails later at the end of the lines; a negative one reads
    // no records.
    if (!r.integer(&tableCount) || !r.integer(&columnCount) || !r.integer(&constrCount))
        return failed();

    for (qint32 i = 0; i < tableCount; ++i) {
        ttabla t;
        if (!readTable(r, shift, &t))
            return failed();
        loaded->tables.append(t);
    }

    // Column ids of the older layout are handed out after every id there is.
    qint32 nextColumnId = merge ? into.NextColumnId() : StructureModel::FirstIdBase + 1;
    // The older layout linked by list position: the id the record read at a
    // position got.
    auto tableAt = [&](qint32 stored) {
        // A position past the end of the list is treated as an id and shifted.
        if (isPosition(stored) && stored < loaded->tables.size())
            return loaded->tables[stored].Id;
        return add(stored, shift.tableId);
    };
    auto columnAt = [&](qint32 stored) {
        // Sees the columns read so far, so it is called after the column loop has finished.
        if (isPosition(stored) && stored < loaded->columns.size())
            return loaded->columns[stored].Id;
        return add(stored, shift.columnId);
    };

    // Runs parallel to loaded->columns: entry i is the stored source of column i.
    QList<qint32> sourceIds;
    for (qint32 i = 0; i < columnCount; ++i) {
        tcols c;
        qint32 id = 0;
        qint32 tableId = 0;
        if (!r.firstLine(&c.Description) || !r.line(&c.Name) || !r.integer(&id) ||
            !r.integer(&tableId) || !r.flag(&c.Selected) || !r.line(&c.Type) || !r.line(&c.Size) ||
            !r.integer(&c.X) || !r.integer(&c.Y) || !r.integer(&c.W) || !r.integer(&c.H))
            return failed();
        c.Type = c.Type.toUpper();
        c.Id = isPosition(id) ? nextColumnId : add(id, shift.columnId);
        // Keeps the next id above those given out so far: a record with id n at or above it makes
        // it n + 1. The upper bound keeps that sum from overflowing.
        if (c.Id >= nextColumnId && c.Id < std::numeric_limits<qint32>::max())
            nextColumnId = c.Id + 1;
        // The shadow table id is a fixed marker and must not be shifted, or the column would seem
        // to belong to a table.
        if (tableId == StructureModel::ShadowTableId)
            c.TableId = StructureModel::ShadowTableId;
        else if (isPosition(tableId))
            c.TableId = tableAt(tableId);
        else
            c.TableId = add(tableId, shift.tableId);
        // Positions move, while width and height stay as read.
        c.X = add(c.X, shift.x);
        c.Y = add(c.Y, shift.y);
        // Starts from the column's default, which remains if the record ends before this field.
        qint32 sourceId = c.SourceId;
        if (!readColumnTail(r, &c, &sourceId))
            return failed();
        sourceIds.append(sourceId);
        loaded->columns.append(c);
    }
    // A shadow's source may stand later in the list than the shadow.
    for (int i = 0; i < loaded->columns.size(); ++i) {
        tcols &c = loaded->columns[i];
        // For a column that is not a shadow the stored number is kept as it is, without a shift.
        c.SourceId = c.IsShadow ? columnAt(sourceIds[i]) : sourceIds[i];
    }

    for (qint32 i = 0; i < constrCount; ++i) {
        tconstr k;
        QString first;
        qint32 fromId = 0;
        qint32 toId = 0;
        if (!r.firstLine(&first) || !r.toInteger(first, &fromId) || !r.integer(&toId) ||
            !r.integer(&k.X) || !r.integer(&k.Y) || !r.flag(&k.Selected))
            return failed();
        // Both ends go through the same translation as the shadow sources, so references follow
        // their columns to the new ids.
        k.FromId = columnAt(fromId);
        k.ToId = columnAt(toId);
        k.X = add(k.X, shift.x);
        k.Y = add(k.Y, shift.y);
        // A record without a kind ends here: the line taken is its separator, and the reference
        // becomes physical.
        const QString kind = r.optionalLine();
        if (kind.isEmpty()) {
            k.Kind = ckPhysical;
        } else {
            qint32 value = 0;
            if (!r.toInteger(kind, &value))
                return failed();
            k.Kind = value;
        }
        loaded->constrs.append(k);
    }
    if (error)
        error->clear();
    return true;
}

} // namespace StructureFile
