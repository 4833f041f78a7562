/*
 * Turns what the user typed for sender, subject and body into a select over the news tables, in
 * two forms: text to show, with the words as literals, and text to run, with placeholders and a
 * list of bound values. The shown form is made by text replacement from the pieces of an
 * expression, the run form from a tree that the tokenizer and parser build out of the same pieces.
 * BuildNewsSearch() joins the conditions of the filled fields and lays the statement out as five
 * fixed lines. countStatement() and rootsStatement() rewrite those lines by position and keep the
 * bound values.
 */
#include "newssearch.h"

#include "frame/messagetable.h"

namespace {

const QString andOperator = QStringLiteral(" and ");
const QString orOperator = QStringLiteral(" or ");
// NewsLikePattern() puts this before wildcards and likeCondition() names it in the escape clause,
// so the two must go on using the same character.
constexpr QChar escapeChar = QLatin1Char('!');

// The pieces of an expression between its operators, split as the words
// are found: at every " and " first, then at every " or " inside the pieces.
struct Piece
{
    QString text;
    // The operator before the piece; empty for the first.
    QString op;
};

// "a and b or c" gives a, then b with " and ", then c with " or ". Operators match only in lower
// case with a space on each side, so "a AND b" stays one word. Empty parts are kept, so even an
// empty expression gives one piece.
std::vector<Piece> splitPieces(const QString &expression)
{
    std::vector<Piece> pieces;
    const QStringList andParts = expression.split(andOperator);
    for (qsizetype i = 0; i < andParts.size(); ++i) {
        const QStringList orParts = andParts.at(i).split(orOperator);
        for (qsizetype j = 0; j < orParts.size(); ++j) {
            QString op;
            if (j > 0)
                op = orOperator;
            else if (i > 0)
                op = andOperator;
            pieces.push_back({orParts.at(j), op});
        }
    }
    return pieces;
}

enum class TokenKind { Open, Word, Close, And, Or };

struct Token
{
    TokenKind kind;
    QString word;
};

// Only parentheses at the ends of a piece become tokens; those within a word, as in f(x)y, stay
// part of it. "((a or b) and c)" has the pieces "((a", "b)" and "c)" and becomes Open Open a Or b
// Close And c Close. A word token is pushed even when nothing is left between the parentheses,
// which keeps one word per piece.
std::vector<Token> tokenize(const QString &expression)
{
    std::vector<Token> tokens;
    for (const Piece &piece : splitPieces(expression)) {
        if (piece.op == andOperator)
            tokens.push_back({TokenKind::And, {}});
        else if (piece.op == orOperator)
            tokens.push_back({TokenKind::Or, {}});
        QString word = piece.text;
        qsizetype opens = 0;
        while (opens < word.size() && word.at(opens) == QLatin1Char('('))
            ++opens;
        word.remove(0, opens);
        qsizetype closes = 0;
        while (closes < word.size() && word.at(word.size() - 1 - closes) == QLatin1Char(')'))
            ++closes;
        word.chop(closes);
        for (qsizetype k = 0; k < opens; ++k)
            tokens.push_back({TokenKind::Open, {}});
        tokens.push_back({TokenKind::Word, word});
        for (qsizetype k = 0; k < closes; ++k)
            tokens.push_back({TokenKind::Close, {}});
    }
    return tokens;
}

// expr := and (" or " and)*; and := primary (" and " primary)*;
// primary := "(" expr ")" | word. Every piece holds exactly one word, so
// only the parentheses can fail to pair.
class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool parse(NewsSearchNode *tree)
    {
        if (!parseOr(tree, 0))
            return false;
        // Tokens left over mean a closing parenthesis without its opening one, as in "a)", where
        // parseOr() stops after the word.
        return m_pos == m_tokens.size();
    }

private:
    // Nesting deeper than this is refused rather than followed.
    static constexpr int maxDepth = 200;

    const Token *peek() const { return m_pos < m_tokens.size() ? &m_tokens[m_pos] : nullptr; }

    // Works on whole and-chains, so "and" binds tighter: "a or b and c" becomes Or(a, And(b, c)).
    // A single operand is handed up as it is, so an Or node has at least two children.
    bool parseOr(NewsSearchNode *node, int depth)
    {
        NewsSearchNode first;
        if (!parseAnd(&first, depth))
            return false;
        if (!peek() || peek()->kind != TokenKind::Or) {
            *node = std::move(first);
            return true;
        }
        node->kind = NewsSearchNode::Kind::Or;
        node->children.push_back(std::move(first));
        while (peek() && peek()->kind == TokenKind::Or) {
            ++m_pos;
            NewsSearchNode next;
            if (!parseAnd(&next, depth))
                return false;
            node->children.push_back(std::move(next));
        }
        return true;
    }

    bool parseAnd(NewsSearchNode *node, int depth)
    {
        NewsSearchNode first;
        if (!parsePrimary(&first, depth))
            return false;
        if (!peek() || peek()->kind != TokenKind::And) {
            *node = std::move(first);
            return true;
        }
        node->kind = NewsSearchNode::Kind::And;
        node->children.push_back(std::move(first));
        while (peek() && peek()->kind == TokenKind::And) {
            ++m_pos;
            NewsSearchNode next;
            if (!parsePrimary(&next, depth))
                return false;
            node->children.push_back(std::move(next));
        }
        return true;
    }

    bool parsePrimary(NewsSearchNode *node, int depth)
    {
        const Token *token = peek();
        if (!token)
            return false;
        if (token->kind == TokenKind::Word) {
            node->kind = NewsSearchNode::Kind::Word;
            node->word = token->word;
            ++m_pos;
            return true;
        }
        // The outermost group is met at depth 0, so 200 nested groups pass and the next one is
        // refused. The limit also bounds the recursion of runCondition() over the finished tree.
        if (token->kind != TokenKind::Open || depth >= maxDepth)
            return false;
        ++m_pos;
        node->kind = NewsSearchNode::Kind::Group;
        // A group gets exactly one child, which runCondition() relies on when it takes the front
        // one.
        node->children.emplace_back();
        if (!parseOr(&node->children.back(), depth + 1))
            return false;
        if (!peek() || peek()->kind != TokenKind::Close)
            return false;
        ++m_pos;
        return true;
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

// The condition of one expression as the user sees it: words as quoted
// literals (lower-cased when lowerCase), the parentheses moved out of the
// literals around the conditions.
QString shownCondition(const QString &column, const QString &expression, bool lowerCase)
{
    const QString like = column + QStringLiteral(" like '%");
    QString e;
    for (const Piece &piece : splitPieces(expression)) {
        if (!piece.op.isEmpty())
            e += QStringLiteral("%'") + piece.op + like;
        QString word = lowerCase ? piece.text.toLower() : piece.text;
        e += word.replace(QLatin1Char('\''), QStringLiteral("''"));
    }
    // For "(a or b) and c" on column x the text is now (x like '%(a%' or x like '%b)%' and x like
    // '%c%'). The loops below turn it into ((x like '%a%' or x like '%b%') and x like '%c%').
    e = QLatin1Char('(') + like + e + QStringLiteral("%')");
    const QString openInside = like + QLatin1Char('(');
    const QString openOutside = QLatin1Char('(') + like;
    // Each round moves every parenthesis one place, so the text's length bounds them.
    for (qsizetype round = 0; round <= e.size() && e.contains(openInside); ++round)
        e.replace(openInside, openOutside);
    for (qsizetype round = 0; round <= e.size() && e.contains(QStringLiteral(")%'")); ++round)
        e.replace(QStringLiteral(")%'"), QStringLiteral("%')"));
    return e;
}

// What the recursion over one field's tree shares. The dialect and the value list are references,
// so a context must not outlive the call that made it, and values added through it land directly
// in the statement.
struct RunContext
{
    const NewsSearchDialect &dialect;
    QVariantList &params;
    bool caseSensitive;
    QString column;
};

QString lowerOf(const NewsSearchDialect &dialect, const QString &column)
{
    return dialect.lower ? dialect.lower(column) : QStringLiteral("lower(") + column + u')';
}

QString likeCondition(const QString &expression)
{
    return expression + QStringLiteral(" like ? escape '") + escapeChar + u'\'';
}

// Adds exactly one value for the one placeholder it returns. Conditions are built from left to
// right, so the values stand in the order of the question marks; a change that visits words in
// another order would bind them wrongly.
QString wordCondition(const RunContext &context, const QString &word)
{
    if (!context.caseSensitive) {
        context.params << NewsLikePattern(word.toLower());
        return likeCondition(lowerOf(context.dialect, context.column));
    }
    // Where like ignores case it can't tell "Ab" from "ab", so the position of the word is asked
    // for instead. instr knows no wildcards, hence the word is bound without the pattern's percent
    // signs and escapes.
    if (context.dialect.likeIgnoresCase) {
        context.params << word;
        return QStringLiteral("instr(") + context.column + QStringLiteral(", ?) > 0");
    }
    context.params << NewsLikePattern(word);
    return likeCondition(context.column);
}

// Only groups write parentheses. And and Or nodes need none, because SQL also binds "and" tighter
// than "or", and an Or below an And can occur only inside a group.
QString runCondition(const RunContext &context, const NewsSearchNode &node)
{
    switch (node.kind) {
    case NewsSearchNode::Kind::Word:
        return wordCondition(context, node.word);
    case NewsSearchNode::Kind::Group:
        return QLatin1Char('(') + runCondition(context, node.children.front()) + u')';
    case NewsSearchNode::Kind::And:
    case NewsSearchNode::Kind::Or: {
        const QString op = node.kind == NewsSearchNode::Kind::And ? andOperator : orOperator;
        QStringList parts;
        for (const NewsSearchNode &child : node.children)
            parts << runCondition(context, child);
        return parts.join(op);
    }
    }
    return {};
}

QString parseError()
{
    return TranslateKey(QStringLiteral("mdiNWS.ParenthesesError"),
                        QStringLiteral("A keresőkifejezés zárójelei nem alkotnak párokat"));
}

void append(QString &w, const QString &connector, const QString &condition)
{
    w = w.isEmpty() ? condition : w + connector + condition;
}

} // namespace

// On failure the tree is reset, so that a half-built one is never handed back. On success *error
// is left untouched.
bool ParseNewsSearchExpression(const QString &expression, NewsSearchNode *tree, QString *error)
{
    *tree = NewsSearchNode();
    Parser parser(tokenize(expression));
    if (parser.parse(tree))
        return true;
    *tree = NewsSearchNode();
    if (error)
        *error = parseError();
    return false;
}

// Makes a pattern that finds text anywhere and takes its wildcards literally: "50%_!" becomes
// "%50!%!_!!%". The escape character itself must be escaped too, or it would swallow the character
// after it.
QString NewsLikePattern(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    out += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == escapeChar)
            out += escapeChar;
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

// "hello World" gives itself, "hello world", "HELLO WORLD" and "Hello world". The result has four
// entries even when some are equal, and other mixtures of case are not among them.
QStringList NewsBodySpellings(const QString &phrase)
{
    const QString capitalised =
        phrase.size() < 2 ? phrase : phrase.left(1).toUpper() + phrase.mid(1).toLower();
    return {phrase, phrase.toLower(), phrase.toUpper(), capitalised};
}

NewsSearchStatement BuildNewsSearch(const NewsSearchInput &input, const NewsSearchDialect &dialect)
{
    NewsSearchStatement out;
    const QString connector = input.connectorAnd ? andOperator : orOperator;
    QString shownW;
    QString runW;

    struct Column
    {
        const QString &expression;
        QString name;
    };
    // Only a case-sensitive search reads the body field as an expression with operators. Otherwise
    // the field is one phrase, handled after the loop; the break there relies on the body being
    // the last column.
    const bool parseBody = input.caseSensitive;
    const Column columns[] = {{input.from, QStringLiteral("n.from_")},
                              {input.subject, QStringLiteral("n.subject")},
                              {input.body, QStringLiteral("b.body")}};
    for (const Column &column : columns) {
        if (column.expression.isEmpty())
            continue;
        if (&column == &columns[2] && !parseBody)
            break;
        const QString shownColumn =
            input.caseSensitive ? column.name : QStringLiteral("LOWER(") + column.name + u')';
        append(shownW, connector,
               shownCondition(shownColumn, column.expression, !input.caseSensitive));

        // Parsing comes before any value is bound, so a field with unpaired parentheses adds
        // neither a run condition nor stray values. It sets out.error, while its shown condition
        // is already in place.
        NewsSearchNode tree;
        if (!ParseNewsSearchExpression(column.expression, &tree, &out.error))
            continue;
        const RunContext context{dialect, out.params, input.caseSensitive, column.name};
        append(runW, connector, QLatin1Char('(') + runCondition(context, tree) + u')');
    }

    if (!parseBody && !input.body.isEmpty()) {
        QStringList shown;
        QStringList run;
        for (const QString &spelling : NewsBodySpellings(input.body)) {
            QString literal = spelling;
            literal.replace(QLatin1Char('\''), QStringLiteral("''"));
            shown << QStringLiteral("b.body like '%") + literal + QStringLiteral("%'");
            run << likeCondition(QStringLiteral("b.body"));
            out.params << NewsLikePattern(spelling);
        }
        const QString shownPhrase = shown.join(orOperator);
        const QString runPhrase = run.join(orOperator);
        // Alone, the alternatives are enclosed by the parentheses of the where line and the tail.
        // After other conditions they need their own, or an "and" connector would apply to the
        // first spelling only.
        if (shownW.isEmpty())
            shownW = shownPhrase;
        else
            shownW += connector + QLatin1Char('(') + shownPhrase + u')';
        if (runW.isEmpty())
            runW = runPhrase;
        else
            runW += connector + QLatin1Char('(') + runPhrase + u')';
    }

    // BODIES is joined only when the body is searched, so a search by sender or subject doesn't
    // depend on an article having a body row.
    out.usesBodies = !input.body.isEmpty();
    const QString select = QStringLiteral("select n.subject,n.messageid,n.date_,n.time_");
    const QString from =
        out.usesBodies ? QStringLiteral("from NEWS n, BODIES b") : QStringLiteral("from NEWS n");
    const QString where = QStringLiteral("where (");
    const QString tail =
        out.usesBodies ? QStringLiteral(") and b.messageid=n.messageid") : QStringLiteral(")");
    const QString order = QStringLiteral("order by n.date_,n.time_");
    // The order of the five lines is fixed: select, from, where, condition, order. The where line
    // opens a parenthesis that the tail closes, so that the join on the message id applies to the
    // whole condition, whatever "or" it holds.
    out.shownLines = {select, from, where, shownW + tail, order};
    out.runLines = {select, from, where, runW + tail, order};
    return out;
}

NewsSearchStatement NewsSearchStatement::countStatement() const
{
    NewsSearchStatement out = *this;
    // Both forms change together, and the values copied with the statement still fit, since no
    // placeholder is touched. The order line goes because a single count has nothing to sort.
    for (QStringList *lines : {&out.shownLines, &out.runLines}) {
        (*lines)[0] = QStringLiteral("select count(n.messageid) oss");
        lines->removeLast();
    }
    return out;
}

// Needs the full five lines, so it must be called on the built statement and not on the result of
// countStatement(), which has only four. The new where line keeps the parenthesis open for the
// condition, so the level test applies to every alternative in it.
NewsSearchStatement NewsSearchStatement::rootsStatement() const
{
    NewsSearchStatement out = *this;
    for (QStringList *lines : {&out.shownLines, &out.runLines}) {
        (*lines)[0] = QStringLiteral("select n.newsgroup,n.subject,n.date_,n.time_,n.messageid,"
                                     "n.level_");
        (*lines)[2] = QStringLiteral("where n.level_=0 and (");
        (*lines)[4] = QStringLiteral("order by n.newsgroup,n.date_,n.time_");
    }
    return out;
}
