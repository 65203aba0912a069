/*
 * Translates Oracle expression text into MySQL text: CHECK conditions through a tokenizer and a
 * recursive descent parser, and column defaults by matching a few token shapes. Each result either
 * holds MySQL text with translated set or, with it unset, one reason for the log; nothing is
 * returned half translated. The tokenizer upper-cases words and strips quotes, so rules compare
 * keywords by exact text, and text literals are quoted again through mysqlText. Column names go
 * out through the caller's quoter, whose empty answer refuses the condition. The rules nest as
 * condition (OR), conjunction (AND), negation (NOT), predicate, operand (+ and -), term (* and /),
 * factor (sign) and primary.
 */
#include "dbaccess/SourceExpression.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace {

enum class TTokenKind { Word, QuotedName, Text, Number, Symbol, End };

struct TToken {
    TTokenKind kind = TTokenKind::End;
    QString text; // a word in upper case, a quoted name or text without its quotes
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
// $ and # may follow the first character of a name but cannot start one.
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Splits Oracle's text; false with a reason for an unclosed quote or a
// character that has no place in a condition.
bool tokenize(const QString& text, std::vector<TToken>& tokens, QString& reason)
{
    // Two-character symbols come first so "<=" is not read as "<" then "="; the first match in
    // this order wins.
    static const QStringList kSymbols{QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("^="),
                                      QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("||"),
                                      QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">"),
                                      QStringLiteral("("),  QStringLiteral(")"),  QStringLiteral(","),
                                      QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),
                                      QStringLiteral("/"),  QStringLiteral(".")};
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            QString value;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text.at(j) == c) {
                    // A doubled quote inside is one quote: 'it''s' gives it's and "A""B" gives
                    // A"B.
                    if (j + 1 < n && text.at(j + 1) == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += text.at(j++);
            }
            if (!closed) {
                reason = QStringLiteral("a quote is not closed");
                return false;
            }
            // Single quotes make a text and double quotes a name; both keep their case.
            tokens.push_back({c == u'\'' ? TTokenKind::Text : TTokenKind::QuotedName, value});
            i = j + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit())) {
            // A number may start with a dot followed by a digit, as .5 does; digits and dots are
            // taken together and checked below.
            qsizetype j = i;
            while (j < n && (text.at(j).isDigit() || text.at(j) == u'.'))
                ++j;
            // An exponent is taken only with digits after it: 2.5E-3 is one number, while in 1E
            // the E is left to be read as a word.
            if (j < n && (text.at(j) == u'e' || text.at(j) == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (text.at(k) == u'+' || text.at(k) == u'-'))
                    ++k;
                if (k < n && text.at(k).isDigit()) {
                    while (k < n && text.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            const QString number = text.mid(i, j - i);
            // 1.2.3 is refused here rather than split.
            if (number.count(u'.') > 1) {
                reason = QStringLiteral("the number %1 is malformed").arg(number);
                return false;
            }
            tokens.push_back({TTokenKind::Number, number});
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i;
            while (j < n && isWordPart(text.at(j)))
                ++j;
            // Upper-cased so that the parser can compare keywords by exact text; quoted names keep
            // their case.
            tokens.push_back({TTokenKind::Word, text.mid(i, j - i).toUpper()});
            i = j;
        } else {
            bool matched = false;
            for (const QString& symbol : kSymbols) {
                if (text.mid(i, symbol.size()) == symbol) {
                    tokens.push_back({TTokenKind::Symbol, symbol});
                    i += symbol.size();
                    matched = true;
                    break;
                }
            }
            // Any other character, such as ; or @, ends the translation.
            if (!matched) {
                reason = QStringLiteral("the character \"%1\" is not understood").arg(c);
                return false;
            }
        }
    }
    // The End token is always last, so tokens is never empty and peek can stop at it.
    tokens.push_back({TTokenKind::End, QString()});
    return true;
}

// Text as a MySQL literal: a backslash is an escape there, a quote doubles.
QString mysqlText(const QString& value)
{
    // Backslashes are doubled before quotes are: it's\x becomes 'it''s\\x'.
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

const QStringList& reservedWords()
{
    // Words that primary refuses as a value or column, since they belong to the grammar.
    static const QStringList words{QStringLiteral("AND"),     QStringLiteral("OR"),   QStringLiteral("NOT"),
                                   QStringLiteral("IN"),      QStringLiteral("BETWEEN"), QStringLiteral("LIKE"),
                                   QStringLiteral("IS"),      QStringLiteral("NULL"), QStringLiteral("ESCAPE")};
    return words;
}

// Recursive descent over the tokens; each rule gives MySQL's text or nothing,
// with the first reason kept.
class TConditionParser {
public:
    TConditionParser(std::vector<TToken> tokens, const TColumnQuoter& column)
        : m_tokens(std::move(tokens)), m_column(column)
    {
    }

    TTranslatedExpression run()
    {
        TTranslatedExpression result;
        std::optional<QString> text = condition();
        // A full condition with tokens left over is refused, as in A = 1 B.
        if (text && peek().kind != TTokenKind::End)
            text = fail(QStringLiteral("\"%1\" follows a complete condition").arg(peek().text));
        if (text) {
            result.translated = true;
            result.text = *text;
        } else {
            result.reason = m_reason;
        }
        return result;
    }

private:
    const TToken& peek(int ahead = 0) const
    {
        // Looking past the end gives the End token, so lookahead needs no bounds check.
        const size_t at = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[at];
    }
    bool isWord(const char* word, int ahead = 0) const
    {
        return peek(ahead).kind == TTokenKind::Word && peek(ahead).text == QLatin1String(word);
    }
    bool isSymbol(const char* symbol, int ahead = 0) const
    {
        return peek(ahead).kind == TTokenKind::Symbol && peek(ahead).text == QLatin1String(symbol);
    }
    bool takeWord(const char* word)
    {
        if (!isWord(word))
            return false;
        ++m_pos;
        return true;
    }
    bool takeSymbol(const char* symbol)
    {
        if (!isSymbol(symbol))
            return false;
        ++m_pos;
        return true;
    }
    std::nullopt_t fail(const QString& reason)
    {
        // Returns nullopt so a rule can return fail(...) directly; only the first reason is kept,
        // so rules failing after it do not replace it.
        if (m_reason.isEmpty())
            m_reason = reason;
        return std::nullopt;
    }
    // Names the current token for a reason, or the end when none is left.
    QString near() const
    {
        return peek().kind == TTokenKind::End ? QStringLiteral("the end") : u'"' + peek().text + u'"';
    }

    std::optional<QString> condition()
    {
        std::optional<QString> left = conjunction();
        // OR is taken left to right over conjunctions, so AND groups tighter; the text is joined
        // as read, and MySQL gives AND the same precedence over OR.
        while (left && takeWord("OR")) {
            const std::optional<QString> right = conjunction();
            if (!right)
                return std::nullopt;
            left = *left + QStringLiteral(" OR ") + *right;
        }
        return left;
    }

    std::optional<QString> conjunction()
    {
        std::optional<QString> left = negation();
        while (left && takeWord("AND")) {
            const std::optional<QString> right = negation();
            if (!right)
                return std::nullopt;
            left = *left + QStringLiteral(" AND ") + *right;
        }
        return left;
    }

    std::optional<QString> negation()
    {
        if (takeWord("NOT")) {
            const std::optional<QString> inner = negation();
            return inner ? std::optional<QString>(QStringLiteral("NOT ") + *inner) : std::nullopt;
        }
        return predicate();
    }

    std::optional<QString> predicate()
    {
        if (isSymbol("(")) {
            // A condition in parentheses, or an operand that starts with one.
            const size_t start = m_pos;
            // Saved with the position so that a failed try leaves no reason behind. In (A + 1) * 2
            // > 3, the condition inside fails at the closing parenthesis, and the text is read
            // again as an operand from the opening one.
            const QString reason = m_reason;
            ++m_pos;
            const std::optional<QString> inner = condition();
            if (inner && takeSymbol(")"))
                return u'(' + *inner + u')';
            m_pos = start;
            m_reason = reason;
        }
        const std::optional<QString> left = operand();
        if (!left)
            return std::nullopt;
        static const QStringList kComparisons{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                              QStringLiteral("^="), QStringLiteral("<"),  QStringLiteral("<="),
                                              QStringLiteral(">"),  QStringLiteral(">=")};
        // != and ^= both become <>.
        if (peek().kind == TTokenKind::Symbol && kComparisons.contains(peek().text)) {
            QString op = m_tokens[m_pos++].text;
            if (op == QLatin1String("!=") || op == QLatin1String("^="))
                op = QStringLiteral("<>");
            const std::optional<QString> right = operand();
            return right ? std::optional<QString>(*left + u' ' + op + u' ' + *right) : std::nullopt;
        }
        // Only IS NULL and IS NOT NULL are understood after IS.
        if (takeWord("IS")) {
            const bool negated = takeWord("NOT");
            if (!takeWord("NULL"))
                return fail(QStringLiteral("IS is followed by %1, not NULL").arg(near()));
            return *left + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        // A NOT here belongs to IN, BETWEEN or LIKE, as in A NOT IN (1, 2); NOT before anything
        // else fails below.
        const bool negated = takeWord("NOT");
        const QString notText = negated ? QStringLiteral(" NOT") : QString();
        if (takeWord("IN")) {
            if (!takeSymbol("("))
                return fail(QStringLiteral("IN is followed by %1, not a list").arg(near()));
            QStringList items;
            // Items are operands, not conditions; an empty list fails at its closing parenthesis.
            do {
                const std::optional<QString> item = operand();
                if (!item)
                    return std::nullopt;
                items << *item;
            } while (takeSymbol(","));
            if (!takeSymbol(")"))
                return fail(QStringLiteral("the IN list ends at %1").arg(near()));
            return *left + notText + QStringLiteral(" IN (") + items.join(QStringLiteral(", ")) + u')';
        }
        if (takeWord("BETWEEN")) {
            const std::optional<QString> low = operand();
            if (!low)
                return std::nullopt;
            // The operand before it never takes AND, since operands hold only arithmetic, so this
            // AND is BETWEEN's.
            if (!takeWord("AND"))
                return fail(QStringLiteral("BETWEEN has no AND"));
            const std::optional<QString> high = operand();
            if (!high)
                return std::nullopt;
            return *left + notText + QStringLiteral(" BETWEEN ") + *low + QStringLiteral(" AND ") + *high;
        }
        if (takeWord("LIKE")) {
            // Oracle has no escape character unless one is named; MySQL reads a
            // backslash as one always, so a literal pattern gets its backslashes doubled.
            const bool literal = peek().kind == TTokenKind::Text
                && !(isSymbol("+", 1) || isSymbol("-", 1) || isSymbol("*", 1) || isSymbol("/", 1) || isSymbol("||", 1));
            // A pattern counts as a literal only when a text stands alone, not followed by an
            // arithmetic sign or ||: 'a%' is one, 'a' || '%' is not.
            QString patternText;
            if (literal)
                patternText = m_tokens[m_pos++].text;
            const std::optional<QString> pattern = literal ? std::optional<QString>(QString()) : operand();
            if (!pattern)
                return std::nullopt;
            // With ESCAPE named, the pattern keeps its backslashes as text, and mysqlText escapes
            // them only for the string literal.
            if (takeWord("ESCAPE")) {
                if (peek().kind != TTokenKind::Text)
                    return fail(QStringLiteral("ESCAPE is followed by %1, not a text").arg(near()));
                const QString escape = m_tokens[m_pos++].text;
                return *left + notText + QStringLiteral(" LIKE ") + (literal ? mysqlText(patternText) : *pattern)
                    + QStringLiteral(" ESCAPE ") + mysqlText(escape);
            }
            if (!literal)
                return fail(QStringLiteral("a LIKE pattern that is not a text literal has no escape character in "
                                           "Oracle and a backslash as one in MySQL"));
            // Doubled once more for LIKE: Oracle's 'a\b' becomes the MySQL literal 'a\\\\b', which
            // is the string a\\b and the pattern matching a\b.
            patternText.replace(u'\\', QStringLiteral("\\\\"));
            return *left + notText + QStringLiteral(" LIKE ") + mysqlText(patternText);
        }
        if (negated)
            return fail(QStringLiteral("NOT is followed by %1").arg(near()));
        // Reached when an operand is followed by nothing a condition can continue with, as with A
        // alone.
        return fail(QStringLiteral("%1 is not a condition").arg(*left));
    }

    std::optional<QString> operand()
    {
        std::optional<QString> left = term();
        while (left && (isSymbol("+") || isSymbol("-") || isSymbol("||"))) {
            if (isSymbol("||"))
                return fail(QStringLiteral("|| joins texts with NULL as empty text in Oracle and means OR in MySQL"));
            const QString op = m_tokens[m_pos++].text;
            const std::optional<QString> right = term();
            if (!right)
                return std::nullopt;
            left = *left + u' ' + op + u' ' + *right;
        }
        return left;
    }

    std::optional<QString> term()
    {
        std::optional<QString> left = factor();
        while (left && (isSymbol("*") || isSymbol("/"))) {
            const QString op = m_tokens[m_pos++].text;
            const std::optional<QString> right = factor();
            if (!right)
                return std::nullopt;
            left = *left + u' ' + op + u' ' + *right;
        }
        return left;
    }

    std::optional<QString> factor()
    {
        if (isSymbol("-") || isSymbol("+")) {
            // A leading minus is kept and a plus dropped: -A gives -A, and +5 gives 5.
            const QString sign = m_tokens[m_pos++].text;
            const std::optional<QString> inner = factor();
            return inner ? std::optional<QString>((sign == QLatin1String("-") ? sign : QString()) + *inner)
                         : std::nullopt;
        }
        return primary();
    }

    std::optional<QString> column(const QString& name)
    {
        // No quoter, or an empty answer from it, means the column is not copied.
        const QString quoted = m_column ? m_column(name) : QString();
        if (quoted.isEmpty())
            return fail(QStringLiteral("the column %1 is not copied").arg(name));
        return quoted;
    }

    std::optional<QString> primary()
    {
        const TToken token = peek();
        switch (token.kind) {
        // Numbers pass through as written, exponent included.
        case TTokenKind::Number:
            ++m_pos;
            return token.text;
        // Text is quoted again for MySQL, with its backslashes doubled.
        case TTokenKind::Text:
            ++m_pos;
            return mysqlText(token.text);
        case TTokenKind::QuotedName:
            ++m_pos;
            // A quoted name followed by a dot is a qualified name and is refused, as an unquoted
            // one is below.
            if (isSymbol("."))
                return fail(QStringLiteral("the qualified name %1. is not a column of the table").arg(token.text));
            return column(token.text);
        case TTokenKind::Word:
            // A word followed by ( is read as a function call, before NULL and the reserved words
            // are checked.
            if (isSymbol("(", 1))
                return function();
            if (token.text == QLatin1String("NULL")) {
                ++m_pos;
                return QStringLiteral("NULL");
            }
            if (reservedWords().contains(token.text))
                return fail(QStringLiteral("%1 stands where a value is expected").arg(token.text));
            ++m_pos;
            if (isSymbol("."))
                return fail(QStringLiteral("the qualified name %1. is not a column of the table").arg(token.text));
            return column(token.text);
        case TTokenKind::Symbol:
            // Only an operand may stand in these parentheses; a parenthesized condition is handled
            // by predicate.
            if (takeSymbol("(")) {
                const std::optional<QString> inner = operand();
                if (!inner)
                    return std::nullopt;
                if (!takeSymbol(")"))
                    return fail(QStringLiteral("a parenthesis is not closed before %1").arg(near()));
                return u'(' + *inner + u')';
            }
            return fail(QStringLiteral("%1 stands where a value is expected").arg(near()));
        case TTokenKind::End:
            break;
        }
        return fail(QStringLiteral("the condition ends where a value is expected"));
    }

    std::optional<QString> function()
    {
        // The name token is still current; primary has already seen the parenthesis after it.
        const QString name = m_tokens[m_pos].text;
        struct TFunction {
            const char* oracle;
            const char* mysql;
            int minArgs;
            int maxArgs;
        };
        // Each means the same on both sides for the arguments allowed: Oracle's
        // LENGTH counts characters, its two-argument TRIMs differ from MySQL's.
        static constexpr TFunction kFunctions[] = {
            {"LENGTH", "CHAR_LENGTH", 1, 1}, {"UPPER", "UPPER", 1, 1}, {"LOWER", "LOWER", 1, 1},
            {"TRIM", "TRIM", 1, 1},          {"LTRIM", "LTRIM", 1, 1}, {"RTRIM", "RTRIM", 1, 1},
            {"SUBSTR", "SUBSTRING", 2, 3},
        };
        const TFunction* known = nullptr;
        // The last matching entry is taken; the names in the table are distinct, so at most one
        // matches.
        for (const TFunction& candidate : kFunctions)
            if (name == QLatin1String(candidate.oracle))
                known = &candidate;
        if (!known)
            return fail(QStringLiteral("the function %1 is not translated").arg(name));
        m_pos += 2; // the name and its parenthesis
        QStringList args;
        if (!isSymbol(")")) {
            do {
                const std::optional<QString> arg = operand();
                if (!arg)
                    return std::nullopt;
                args << *arg;
            } while (takeSymbol(","));
        }
        if (!takeSymbol(")"))
            return fail(QStringLiteral("the arguments of %1 end at %2").arg(name, near()));
        // Counted after the list is read: SUBSTR(A) fails, SUBSTR(A, 2, 3) becomes SUBSTRING(A, 2,
        // 3), and LENGTH(A) becomes CHAR_LENGTH(A).
        if (args.size() < known->minArgs || args.size() > known->maxArgs)
            return fail(QStringLiteral("%1 with %2 arguments is not translated").arg(name).arg(args.size()));
        // Oracle reads a start of 0 as 1; MySQL gives an empty text for it.
        if (name == QLatin1String("SUBSTR") && args.at(1) == QLatin1String("0"))
            args[1] = QStringLiteral("1");
        return QString::fromLatin1(known->mysql) + u'(' + args.join(QStringLiteral(", ")) + u')';
    }

    // A reference: the quoter must outlive the parser, which translateCheckCondition keeps only
    // within its call.
    std::vector<TToken> m_tokens;
    const TColumnQuoter& m_column;
    size_t m_pos = 0;
    QString m_reason;
};

TTranslatedExpression notTranslated(const QString& reason)
{
    TTranslatedExpression result;
    result.reason = reason;
    return result;
}

TTranslatedExpression translated(const QString& text)
{
    TTranslatedExpression result;
    result.translated = true;
    result.text = text;
    return result;
}

bool isWordToken(const TToken& token, const char* word)
{
    return token.kind == TTokenKind::Word && token.text == QLatin1String(word);
}

// The current time's keywords, with an optional precision: SYSTIMESTAMP(3).
bool isCurrentTime(const std::vector<TToken>& tokens, bool& dateOnly)
{
    static const char* const kTimes[] = {"SYSDATE", "SYSTIMESTAMP", "CURRENT_TIMESTAMP", "LOCALTIMESTAMP",
                                         "CURRENT_DATE"};
    const TToken& first = tokens.front();
    bool known = false;
    for (const char* word : kTimes)
        known = known || isWordToken(first, word);
    if (!known)
        return false;
    dateOnly = isWordToken(first, "CURRENT_DATE");
    // Counts tokens without End: SYSDATE is 1 and SYSTIMESTAMP(3) is 4. CURRENT_DATE takes no
    // precision, and anything else after a keyword is refused.
    const size_t rest = tokens.size() - 1; // the end token
    if (rest == 1)
        return true;
    return !dateOnly && rest == 4 && tokens[1].text == QLatin1String("(") && tokens[2].kind == TTokenKind::Number
        && tokens[3].text == QLatin1String(")");
}

} // namespace

TTranslatedExpression translateCheckCondition(const QString& condition, const TColumnQuoter& column)
{
    std::vector<TToken> tokens;
    QString reason;
    if (!tokenize(condition, tokens, reason))
        return notTranslated(reason);
    // Only the End token means the text held nothing but spaces.
    if (tokens.size() == 1)
        return notTranslated(QStringLiteral("the condition is empty"));
    return TConditionParser(std::move(tokens), column).run();
}

TTranslatedExpression translateColumnDefault(const QString& expression, TDefaultTarget target, int fractionDigits)
{
    std::vector<TToken> tokens;
    QString reason;
    if (!tokenize(expression, tokens, reason))
        return notTranslated(reason);
    // Parentheses around the whole value add nothing.
    while (tokens.size() >= 3 && tokens.front().text == QLatin1String("(") && tokens.front().kind == TTokenKind::Symbol
           && tokens[tokens.size() - 2].kind == TTokenKind::Symbol && tokens[tokens.size() - 2].text == QLatin1String(")")) {
        // While the first token is ( and the last before End is ), both are removed: ((5)) becomes
        // 5.
        tokens.erase(tokens.end() - 2);
        tokens.erase(tokens.begin());
    }
    const size_t count = tokens.size() - 1; // without the end token
    // An empty text with translated set means the column gets no default.
    if (count == 0)
        return translated(QString()); // a blank default is none
    const TToken& first = tokens.front();
    if (count == 1 && isWordToken(first, "NULL"))
        return translated(QStringLiteral("NULL"));
    if (count == 1 && first.kind == TTokenKind::Number)
        return translated(first.text);
    // A sign before a number: +5 gives 5, -5 gives -5.
    if (count == 2 && first.kind == TTokenKind::Symbol && (first.text == QLatin1String("-") || first.text == QLatin1String("+"))
        && tokens[1].kind == TTokenKind::Number)
        return translated((first.text == QLatin1String("-") ? QStringLiteral("-") : QString()) + tokens[1].text);
    if (count == 1 && first.kind == TTokenKind::Text)
        return translated(mysqlText(first.text));
    // DATE '2024-01-31' and TIMESTAMP '...' are literals in Oracle's syntax.
    if (count == 2 && (isWordToken(first, "DATE") || isWordToken(first, "TIMESTAMP"))
        && tokens[1].kind == TTokenKind::Text)
        return translated(mysqlText(tokens[1].text));
    // The precision written in Oracle is not carried over: the column's own fraction digits, at
    // most 6, decide CURRENT_TIMESTAMP(n), and CURRENT_DATE on a DATETIME column still becomes
    // CURRENT_TIMESTAMP.
    bool dateOnly = false;
    if (isCurrentTime(tokens, dateOnly)) {
        switch (target) {
        case TDefaultTarget::DateTime:
            return translated(fractionDigits > 0
                                  ? QStringLiteral("CURRENT_TIMESTAMP(%1)").arg(std::min(fractionDigits, 6))
                                  : QStringLiteral("CURRENT_TIMESTAMP"));
        case TDefaultTarget::Date:
            // A DATE column takes CURRENT_DATE in parentheses, as an expression default.
            return translated(QStringLiteral("(CURRENT_DATE)"));
        case TDefaultTarget::Other:
            return notTranslated(QStringLiteral("%1 is the current time, and the column holds no date or time")
                                     .arg(first.text));
        }
    }
    // A sequence's NEXTVAL anywhere in the text gets its own reason.
    for (const TToken& token : tokens)
        if (isWordToken(token, "NEXTVAL"))
            return notTranslated(QStringLiteral("the value is drawn from a sequence"));
    // Everything else, such as a function call or arithmetic, is refused with the text as written.
    return notTranslated(QStringLiteral("%1 is neither a literal nor the current time").arg(expression.trimmed()));
}
