/*
 * Turns a filter text into a tree and runs that tree over lists of row numbers. Parser reads the
 * text by recursive descent into FilterNode joints and leaves; bind then resolves field names to
 * indexes and converts literals to the field's type, and it has to run before any selection.
 * Selection works on whole row lists: select passes a list down the tree, and each step appends
 * the surviving rows in their incoming order. The merge and difference steps of OR and NOT depend
 * on those lists being ascending.
 */
#include "platform/FilterParser.h"

#include "platform/EDatabaseError.h"
#include "platform/RecordsetBuilder.h"
#include "platform/RowStore.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <cmath>

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

enum class LiteralKind { Number, Text, Date };

// cmp is the sign that threeWay or compareFolded gives for cell against literal: cell 3 against
// literal 5 gives -1, which holds for Ne, Lt and Le.
bool opHolds(Op op, int cmp)
{
    switch (op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Gt: return cmp > 0;
    case Op::Le: return cmp <= 0;
    case Op::Ge: return cmp >= 0;
    }
    return false;
}

template <typename T>
int threeWay(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Folds one UTF-16 unit to one unit, which keeps a folded text as long as its source; the length
// shortcuts in matches and selectCompare rely on that. The ASCII range is handled inline, without
// the Unicode lookup.
inline char16_t foldCase(char16_t c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

QString folded(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = QChar(foldCase(s[i].unicode()));
    return out;
}

// Units of a UTF-16 text, or of an ASCII text in bytes: the matchers below read both.
inline char16_t unitAt(QStringView s, qsizetype i) { return s[i].unicode(); }
inline char16_t unitAt(std::string_view s, qsizetype i) { return char16_t(static_cast<unsigned char>(s[size_t(i)])); }
inline qsizetype lengthOf(QStringView s) { return s.size(); }
inline qsizetype lengthOf(std::string_view s) { return qsizetype(s.size()); }

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Case-insensitive ordinal compare; `b` is already folded.
template <typename Text>
int compareFolded(Text a, QStringView b)
{
    const qsizetype n = std::min(lengthOf(a), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = foldCase(unitAt(a, i)), y = b[i].unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a common prefix the shorter text sorts first: "Abc" against folded "abcd" agrees on
    // three units, then 3 against 4 gives -1.
    return threeWay(lengthOf(a), b.size());
}

template <typename Text>
bool matchesAt(Text s, qsizetype pos, QStringView foldedPart)
{
    if (pos + foldedPart.size() > lengthOf(s))
        return false;
    for (qsizetype i = 0; i < foldedPart.size(); ++i)
        if (foldCase(unitAt(s, pos + i)) != foldedPart[i].unicode())
            return false;
    return true;
}

// A like pattern split at its wildcards; parts are folded.
struct LikePattern {
    std::vector<QString> parts;
    // An anchored side has no wildcard, so the first or last part must sit exactly at that edge of
    // the text. For a%b both stay true.
    bool anchoredStart = true;
    bool anchoredEnd = true;

    explicit LikePattern(QStringView pattern)
    {
        QString part;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (c == u'%' || c == u'*') {
                if (i == 0)
                    anchoredStart = false;
                if (i == pattern.size() - 1)
                    anchoredEnd = false;
                // Adjacent wildcards leave an empty part between them, which is dropped, so a%%b
                // splits like a%b.
                if (!part.isEmpty())
                    parts.push_back(folded(part));
                part.clear();
            } else {
                part += c;
            }
        }
        if (!part.isEmpty())
            parts.push_back(folded(part));
        ascii = std::all_of(parts.begin(), parts.end(), [](const QString& p) { return isAscii(p); });
        wildcard = !anchoredStart || !anchoredEnd || parts.size() > 1
                || pattern.contains(u'%') || pattern.contains(u'*');
    }

    // Pins the first and last part to the edges where the pattern is anchored, then looks for the
    // remaining parts in order between pos and end. The text is folded while it is compared,
    // without a copy.
    template <typename Text>
    bool matches(Text s) const
    {
        // With no wildcard the whole text must equal the one part; an empty pattern has no parts
        // and matches only an empty text.
        if (!wildcard)
            return parts.empty() ? lengthOf(s) == 0 : lengthOf(s) == parts[0].size() && matchesAt(s, 0, parts[0]);
        size_t first = 0, last = parts.size();
        qsizetype pos = 0, end = lengthOf(s);
        if (anchoredStart && first < last) {
            if (!matchesAt(s, 0, parts[first]))
                return false;
            pos = parts[first++].size();
        }
        if (anchoredEnd && first < last) {
            const QString& tail = parts[--last];
            // The tail may not reuse units taken by the head: ab%ba on "aba" leaves pos 2 and end
            // 3, one unit for a tail of two, and fails.
            if (end - pos < tail.size() || !matchesAt(s, end - tail.size(), tail))
                return false;
            end -= tail.size();
        }
        for (size_t k = first; k < last; ++k) {
            const QString& p = parts[k];
            qsizetype found = -1;
            // Taking the leftmost hit is enough and needs no backtracking, since it leaves the
            // longest rest for the parts that follow.
            for (qsizetype at = pos; at + p.size() <= end; ++at) {
                if (matchesAt(s, at, p)) {
                    found = at;
                    break;
                }
            }
            if (found < 0)
                return false;
            pos = found + p.size();
        }
        return true;
    }

    bool wildcard = false;
    bool ascii = true;  // folded parts are ASCII: an ASCII text can be matched in bytes
};

}  // namespace

// One node type serves joints and leaves; kind tells which members carry meaning. It stands
// outside the unnamed namespace because the header declares it for RowFilter's pointer.
struct FilterNode {
    enum class Kind { And, Or, Not, Compare, Like, IsNull };
    Kind kind = Kind::Compare;
    std::vector<std::unique_ptr<FilterNode>> children;  // And, Or (n-ary), Not (one)

    // Leaf as parsed
    QString fieldName;
    int fieldPos = 0;
    Op op = Op::Eq;
    bool negate = false;  // NOT LIKE, IS NOT NULL
    LiteralKind literalKind = LiteralKind::Text;
    QString literalText;  // as written (number) or unquoted (text, date)
    int literalPos = 0;

    // Bound to the fields
    int field = -1;
    FieldType type = FieldType::String;
    bool numeric = false;     // compare by value (numbers, dates, booleans)
    double number = 0;
    // For dates, the milliseconds that selectCompare works with; for numbers, the whole value when
    // integralExact is set, otherwise 0.
    qint64 integral = 0;
    bool integralExact = false;
    QString foldedText;
    std::unique_ptr<LikePattern> like;
};

namespace {

// Does not return, so parseOperator can end on it without a value. pos is 1-based, so callers
// holding a zero-based m_pos add 1.
[[noreturn]] void fail(const QString& text, int pos, const QString& what)
{
    throw EDatabaseError(QStringLiteral("Filter \"%1\" is not valid at position %2: %3").arg(text).arg(pos).arg(what));
}

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    std::unique_ptr<FilterNode> parse()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return nullptr;
        auto node = parseOr();
        skipBlanks();
        // parseOr stops at the first thing it cannot join, so leftover text means a missing AND or
        // OR, as in A = 1 B = 2, or a stray closing bracket.
        if (m_pos < m_text.size())
            fail(m_text, m_pos + 1, QStringLiteral("expected AND, OR or the end of the text"));
        return node;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // The dot belongs to words, so Orders.Id is read as one field name.
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.'; }

    // Peeks a keyword (whole word, any case) without taking it.
    bool atKeyword(const char* word)
    {
        skipBlanks();
        const QLatin1StringView kw(word);
        if (m_pos + kw.size() > m_text.size())
            return false;
        if (QStringView(m_text).mid(m_pos, kw.size()).compare(kw, Qt::CaseInsensitive) != 0)
            return false;
        // Without the test of the next character, a field called Order would be read as the
        // keyword OR followed by der.
        return m_pos + kw.size() == m_text.size() || !isWordChar(m_text[m_pos + kw.size()]);
    }
    bool takeKeyword(const char* word)
    {
        if (!atKeyword(word))
            return false;
        m_pos += qsizetype(std::strlen(word));
        return true;
    }

    // Clauses joined by one keyword become one n-ary node, so a long chain stays shallow.
    template <typename Next>
    std::unique_ptr<FilterNode> parseChain(FilterNode::Kind kind, const char* keyword, Next next)
    {
        auto first = next();
        // A lone clause is handed up as it is, so an And or Or node has at least two children;
        // select relies on that when it takes children.back().
        if (!atKeyword(keyword))
            return first;
        auto n = std::make_unique<FilterNode>();
        n->kind = kind;
        n->children.push_back(std::move(first));
        while (takeKeyword(keyword))
            n->children.push_back(next());
        return n;
    }

    std::unique_ptr<FilterNode> parseOr()
    {
        return parseChain(FilterNode::Kind::Or, "or", [this] { return parseAnd(); });
    }

    // AND binds tighter than OR because parseOr builds its clauses from this: a = 1 or b = 2 and c
    // = 3 becomes Or(a, And(b, c)).
    std::unique_ptr<FilterNode> parseAnd()
    {
        return parseChain(FilterNode::Kind::And, "and", [this] { return parseFactor(); });
    }

    std::unique_ptr<FilterNode> parseFactor()
    {
        // Both NOT and brackets recurse through here, so this bounds the stack use of the parser
        // and of bind and select, which recurse over the same tree. A leaf counts as one level:
        // 199 brackets or NOTs around a comparison pass, one more fails.
        if (++m_depth > 200)
            fail(m_text, m_pos + 1, QStringLiteral("too deeply nested"));
        std::unique_ptr<FilterNode> node;
        skipBlanks();
        if (takeKeyword("not")) {
            node = std::make_unique<FilterNode>();
            node->kind = FilterNode::Kind::Not;
            // NOT takes a single factor, so not a = 1 and b = 2 negates only the first comparison.
            node->children.push_back(parseFactor());
        } else if (m_pos < m_text.size() && m_text[m_pos] == u'(') {
            ++m_pos;
            node = parseOr();
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != u')')
                fail(m_text, m_pos + 1, QStringLiteral("expected )"));
            ++m_pos;
        } else {
            node = parseComparison();
        }
        --m_depth;
        return node;
    }

    std::unique_ptr<FilterNode> parseComparison()
    {
        auto n = std::make_unique<FilterNode>();
        skipBlanks();
        n->fieldPos = int(m_pos) + 1;
        n->fieldName = parseFieldName();
        if (takeKeyword("is")) {
            n->kind = FilterNode::Kind::IsNull;
            n->negate = takeKeyword("not");
            if (!takeKeyword("null"))
                fail(m_text, m_pos + 1, QStringLiteral("expected NULL"));
            return n;
        }
        if (takeKeyword("not")) {
            // Only peeked at, so that the shared branch below takes LIKE for both forms.
            if (!atKeyword("like"))
                fail(m_text, m_pos + 1, QStringLiteral("expected LIKE"));
            n->negate = true;
        }
        if (takeKeyword("like")) {
            n->kind = FilterNode::Kind::Like;
        } else {
            n->kind = FilterNode::Kind::Compare;
            n->op = parseOperator();
        }
        parseLiteral(*n);
        return n;
    }

    QString parseFieldName()
    {
        // Brackets admit names that the word rule refuses, with blanks or spelled like a keyword,
        // such as [Unit Price] or [not]. The name ends at the first closing bracket; there is no
        // escape for one inside it.
        if (m_pos < m_text.size() && m_text[m_pos] == u'[') {
            const qsizetype close = m_text.indexOf(u']', m_pos + 1);
            if (close < 0)
                fail(m_text, m_pos + 1, QStringLiteral("expected ]"));
            QString name = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            if (name.isEmpty())
                fail(m_text, m_pos + 1, QStringLiteral("expected a field name"));
            m_pos = close + 1;
            return name;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start || m_text[start].isDigit())
            fail(m_text, int(start) + 1, QStringLiteral("expected a field name"));
        return m_text.mid(start, m_pos - start);
    }

    Op parseOperator()
    {
        skipBlanks();
        const QStringView rest = QStringView(m_text).mid(m_pos);
        // The two-character operators come first because the first match wins: with < ahead of <=,
        // the = would be left over and be refused as a value.
        static const struct {
            const char16_t* text;
            Op op;
        } kOps[] = {{u"<>", Op::Ne}, {u"!=", Op::Ne}, {u"<=", Op::Le}, {u">=", Op::Ge},
                    {u"=", Op::Eq},  {u"<", Op::Lt},  {u">", Op::Gt}};
        for (const auto& o : kOps) {
            const QStringView t(o.text);
            if (rest.startsWith(t)) {
                m_pos += t.size();
                return o.op;
            }
        }
        fail(m_text, m_pos + 1, QStringLiteral("expected a comparison operator"));
    }

    void parseLiteral(FilterNode& n)
    {
        skipBlanks();
        n.literalPos = int(m_pos) + 1;
        if (m_pos >= m_text.size())
            fail(m_text, m_pos + 1, QStringLiteral("expected a value"));
        const QChar c = m_text[m_pos];
        if (c == u'\'' || c == u'"') {
            n.literalKind = LiteralKind::Text;
            n.literalText = parseQuoted(c);
        } else if (c == u'#') {
            const qsizetype close = m_text.indexOf(u'#', m_pos + 1);
            if (close < 0)
                fail(m_text, m_pos + 1, QStringLiteral("expected # after the date"));
            n.literalKind = LiteralKind::Date;
            n.literalText = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            m_pos = close + 1;
        } else if (c.isDigit() || c == u'-' || c == u'+' || c == u'.') {
            const qsizetype start = m_pos++;
            // A sign continues the number only right after e or E, so 1e-5 is one literal while
            // 5-3 stops at 5 and the rest is refused by parse.
            while (m_pos < m_text.size()
                   && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.' || m_text[m_pos] == u'e'
                       || m_text[m_pos] == u'E'
                       || ((m_text[m_pos] == u'-' || m_text[m_pos] == u'+')
                           && (m_text[m_pos - 1] == u'e' || m_text[m_pos - 1] == u'E'))))
                ++m_pos;
            n.literalKind = LiteralKind::Number;
            n.literalText = m_text.mid(start, m_pos - start);
            // v is dropped: the conversion here only tests the text while its position is at hand,
            // and bind converts it again for the field.
            double v;
            if (!RecordsetBuilder::ParseDouble(n.literalText.toStdString(), v))
                fail(m_text, int(start) + 1, QStringLiteral("%1 is not a number").arg(n.literalText));
            if (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
                fail(m_text, m_pos + 1, QStringLiteral("expected AND, OR or the end of the text"));
        } else {
            fail(m_text, m_pos + 1, QStringLiteral("expected a number, a quoted text or a #date#"));
        }
    }

    // A doubled quote stands for one: 'it''s' gives it's. The other quote character needs no
    // doubling. start is kept so that an unclosed text is reported at its opening quote.
    QString parseQuoted(QChar quote)
    {
        const qsizetype start = m_pos++;
        QString out;
        while (true) {
            if (m_pos >= m_text.size())
                fail(m_text, int(start) + 1, QStringLiteral("the quoted text is not closed"));
            const QChar c = m_text[m_pos++];
            if (c == quote) {
                if (m_pos < m_text.size() && m_text[m_pos] == quote) {
                    out += quote;
                    ++m_pos;
                    continue;
                }
                return out;
            }
            out += c;
        }
    }

    // Held by reference, so the caller's text must outlive the parser.
    const QString& m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// Resolves the fields of every leaf and converts its literal to the field's terms.
void bind(FilterNode& n, const QString& text, const std::vector<FieldDef>& fields)
{
    for (auto& child : n.children)
        bind(*child, text, fields);
    if (n.kind == FilterNode::Kind::And || n.kind == FilterNode::Kind::Or || n.kind == FilterNode::Kind::Not)
        return;
    for (size_t i = 0; i < fields.size(); ++i) {
        // With duplicate names the first field wins.
        if (fields[i].Name.compare(n.fieldName, Qt::CaseInsensitive) == 0) {
            n.field = int(i);
            break;
        }
    }
    if (n.field < 0)
        fail(text, n.fieldPos, QStringLiteral("unknown field %1").arg(n.fieldName));
    n.type = fields[size_t(n.field)].DataType;
    if (n.kind == FilterNode::Kind::IsNull)
        return;
    if (n.kind == FilterNode::Kind::Like) {
        // LIKE works on text for every field type, so the literal is used as parsed, whatever its
        // kind.
        n.like = std::make_unique<LikePattern>(n.literalText);
        return;
    }
    const std::string literal = n.literalText.trimmed().toStdString();
    switch (n.type) {
    case FieldType::String:
        // A text field takes a literal of any kind as text, with the blanks in quotes kept: Code =
        // 5 compares with the text 5.
        n.foldedText = folded(n.literalText);
        return;
    case FieldType::Integer:
    case FieldType::BigInt:
    case FieldType::Decimal:
    case FieldType::Float:
        // A quoted number is accepted, so Qty = '12' works like Qty = 12; a #date# is refused.
        if (n.literalKind == LiteralKind::Date || !RecordsetBuilder::ParseDouble(literal, n.number))
            fail(text, n.literalPos, QStringLiteral("field %1 takes a number").arg(n.fieldName));
        break;
    case FieldType::Date:
    case FieldType::DateTime:
        if (n.literalKind == LiteralKind::Number || !RecordsetBuilder::ParseDateTime(literal, n.integral))
            fail(text, n.literalPos, QStringLiteral("field %1 takes a date").arg(n.fieldName));
        n.number = double(n.integral);
        n.integralExact = true;
        n.numeric = true;
        return;
    case FieldType::Boolean: {
        bool b;
        if (!RecordsetBuilder::ParseBoolean(literal, b))
            fail(text, n.literalPos, QStringLiteral("field %1 takes true or false").arg(n.fieldName));
        n.number = b ? 1 : 0;
        break;
    }
    }
    n.numeric = true;
    // The bound lies just under the largest qint64, about 9.22e18, so the cast on the next line
    // cannot overflow. A literal such as 2.5 is not whole and leaves the flag false.
    n.integralExact = n.number == std::floor(n.number) && std::fabs(n.number) < 9.2e18;
    n.integral = n.integralExact ? qint64(n.number) : 0;
}

template <typename Pass>
void selectIf(const std::vector<int>& in, std::vector<int>& out, Pass pass)
{
    for (int r : in)
        if (pass(r))
            out.push_back(r);
}

// The field type and, for text, the encoding are settled once outside the row loop. A null cell is
// dropped before the operator is looked at, so it fails <> as well as =.
void selectCompare(const FilterNode& n, const RowStore& store, const std::vector<int>& in, std::vector<int>& out)
{
    const RowStore::Column& c = store.ColumnAt(n.field);
    const int f = n.field;
    const Op op = n.op;
    auto notNull = [&](int r) { return !store.IsNull(r, f); };
    switch (n.type) {
    case FieldType::Integer:
    case FieldType::Boolean: {
        const double lit = n.number;
        // Compared as double so that a fractional literal keeps its meaning: Qty > 2.5 passes 3
        // and not 2.
        selectIf(in, out, [&](int r) { return notNull(r) && opHolds(op, threeWay(double(c.ints[size_t(r)]), lit)); });
        return;
    }
    case FieldType::Date: {
        const qint64 lit = n.integral;
        selectIf(in, out, [&](int r) {
            // Day numbers are scaled to the milliseconds of the literal, widened first so that the
            // product is computed in 64 bits. A literal with a time after midnight equals no date
            // cell: the cell of that same day counts as less.
            return notNull(r) && opHolds(op, threeWay(qint64(c.ints[size_t(r)]) * RowStore::MsecsPerDay, lit));
        });
        return;
    }
    case FieldType::BigInt:
    case FieldType::DateTime:
        // Integer comparison keeps all 64 bits of the cell; as double, large neighbouring values
        // would fall together.
        if (n.integralExact) {
            const qint64 lit = n.integral;
            selectIf(in, out, [&](int r) { return notNull(r) && opHolds(op, threeWay(c.longs[size_t(r)], lit)); });
        } else {
            const long double lit = n.number;
            selectIf(in, out, [&](int r) {
                return notNull(r) && opHolds(op, threeWay((long double)c.longs[size_t(r)], lit));
            });
        }
        return;
    case FieldType::Float:
    case FieldType::Decimal: {
        const double lit = n.number;
        selectIf(in, out, [&](int r) { return notNull(r) && opHolds(op, threeWay(c.doubles[size_t(r)], lit)); });
        return;
    }
    case FieldType::String: {
        const QStringView lit(n.foldedText);
        // In ASCII one byte is one UTF-16 unit, so the stored bytes can be compared without
        // conversion. A non-ASCII literal needs the UTF-16 path even on an ASCII column.
        if (c.ascii && isAscii(lit)) {
            selectIf(in, out, [&](int r) {
                if (!notNull(r))
                    return false;
                const std::string_view s = store.Utf8(r, f);
                // Texts of different length cannot be equal, so the answer is known without
                // reading them.
                if ((op == Op::Eq || op == Op::Ne) && qsizetype(s.size()) != lit.size())
                    return op == Op::Ne;
                return opHolds(op, compareFolded(s, lit));
            });
            return;
        }
        QString scratch;
        selectIf(in, out, [&](int r) {
            if (!notNull(r))
                return false;
            const QStringView s = store.Utf16(r, f, scratch);
            if ((op == Op::Eq || op == Op::Ne) && s.size() != lit.size())
                return op == Op::Ne;
            return opHolds(op, compareFolded(s, lit));
        });
        return;
    }
    }
}

// want turns the result around for NOT LIKE, but the null test stands before it, so null cells
// pass neither form.
void selectLike(const FilterNode& n, const RowStore& store, const std::vector<int>& in, std::vector<int>& out)
{
    const LikePattern& p = *n.like;
    const int f = n.field;
    const bool want = !n.negate;
    if ((n.type == FieldType::String || n.type == FieldType::Decimal) && p.ascii && store.ColumnAt(f).ascii) {
        selectIf(in, out, [&](int r) { return !store.IsNull(r, f) && p.matches(store.Utf8(r, f)) == want; });
    } else if (n.type == FieldType::String || n.type == FieldType::Decimal) {
        QString scratch;
        selectIf(in, out, [&](int r) { return !store.IsNull(r, f) && p.matches(store.Utf16(r, f, scratch)) == want; });
    } else {
        selectIf(in, out, [&](int r) { return !store.IsNull(r, f) && p.matches(store.Text(r, f)) == want; });
    }
}

// Rows of `all` that are not in `some`; both ascending.
void difference(const std::vector<int>& all, const std::vector<int>& some, std::vector<int>& out)
{
    std::set_difference(all.begin(), all.end(), some.begin(), some.end(), std::back_inserter(out));
}

// Appends to out, which may already hold rows. in and out must be different vectors, since in is
// still being read while out grows.
void select(const FilterNode& n, const RowStore& store, const std::vector<int>& in, std::vector<int>& out)
{
    switch (n.kind) {
    case FilterNode::Kind::And: {
        // Each clause narrows what the one before let through.
        std::vector<int> current, next;
        const std::vector<int>* rows = &in;
        for (size_t i = 0; i + 1 < n.children.size(); ++i) {
            next.clear();
            select(*n.children[i], store, *rows, next);
            current.swap(next);
            // After the swap current holds the survivors and next the old list, so the next clause
            // reads one buffer while it fills the other.
            rows = &current;
        }
        select(*n.children.back(), store, *rows, out);
        return;
    }
    case FilterNode::Kind::Or: {
        // Each clause is tried on the rows that no clause before took.
        std::vector<int> taken, rest(in), passed, merged, left;
        for (const auto& child : n.children) {
            passed.clear();
            // Trying only the remaining rows means no row comes out twice. With rows 0 to 3, a
            // first clause taking 1 and 3 leaves 0 and 2; if the second takes 0, the merge gives
            // 0, 1, 3.
            select(*child, store, rest, passed);
            merged.clear();
            // Appending instead would break the ascending order that difference needs in an
            // enclosing NOT or OR.
            std::merge(taken.begin(), taken.end(), passed.begin(), passed.end(), std::back_inserter(merged));
            taken.swap(merged);
            left.clear();
            difference(rest, passed, left);
            rest.swap(left);
        }
        out.insert(out.end(), taken.begin(), taken.end());
        return;
    }
    case FilterNode::Kind::Not: {
        std::vector<int> passed;
        // NOT is the complement within in, not a reversed operator: a row with a null Qty fails
        // Qty = 5 and so passes not Qty = 5, though it fails Qty <> 5.
        select(*n.children[0], store, in, passed);
        difference(in, passed, out);
        return;
    }
    case FilterNode::Kind::IsNull: {
        const bool want = !n.negate;
        selectIf(in, out, [&](int r) { return store.IsNull(r, n.field) == want; });
        return;
    }
    case FilterNode::Kind::Like:
        selectLike(n, store, in, out);
        return;
    case FilterNode::Kind::Compare:
        selectCompare(n, store, in, out);
        return;
    }
}

}  // namespace

RowFilter::RowFilter(std::unique_ptr<FilterNode> root) : m_root(std::move(root)) {}
// Defined here because destroying the unique_ptr needs the complete FilterNode.
RowFilter::~RowFilter() = default;

void RowFilter::Select(const RowStore& store, const std::vector<int>& in, std::vector<int>& out) const
{
    out.reserve(out.size() + in.size());
    select(*m_root, store, in, out);
}

std::unique_ptr<RowFilter> FilterParser::Compile(const QString& text, const std::vector<FieldDef>& fields)
{
    auto root = Parser(text).parse();
    // Blank text ends here, so RowFilter gets a root that Select can dereference unchecked.
    if (!root)
        return nullptr;
    bind(*root, text, fields);
    return std::make_unique<RowFilter>(std::move(root));
}

// The tree is thrown away; unknown fields and literals of the wrong type go unnoticed until
// Compile.
void FilterParser::CheckSyntax(const QString& text)
{
    Parser(text).parse();
}
