/*
 * Locates and rewrites values inside a JSON text by byte offsets, without building a tree. Scanner
 * walks the raw bytes of one buffer and returns half-open spans [start, end) for strings, whole
 * values and a named member. find starts from the root value's span and narrows it key by key.
 * emptyObjects checks that the text parses, collects each path's object span and member count,
 * splices "{}" over the spans, and checks that the result parses again.
 */
#include "inter/JsonSpan.h"

#include <QJsonDocument>

#include <algorithm>

namespace JsonSpan {

namespace {

class Scanner
{
public:
    explicit Scanner(const QByteArray& text) : m_text(text) {}

    void skipSpace(qsizetype& i) const
    {
        while (i < m_text.size() && (m_text[i] == ' ' || m_text[i] == '\t' || m_text[i] == '\n' || m_text[i] == '\r'))
            ++i;
    }
    // The end of the string starting at `i` (its opening quote); -1 when open.
    qsizetype stringEnd(qsizetype i) const
    {
        // A backslash skips the byte after it, so an escaped quote does not end the string; the
        // result is one past the closing quote, so "ab" at 0 gives 4.
        for (++i; i < m_text.size(); ++i) {
            if (m_text[i] == '\\')
                ++i;
            else if (m_text[i] == '"')
                return i + 1;
        }
        return -1;
    }
    // The end of the value starting at `i`; -1 when it is not one.
    qsizetype valueEnd(qsizetype i, int depth = 0) const
    {
        // The depth cap bounds the recursion; a value nested past 512 levels counts as not a
        // value.
        if (i >= m_text.size() || depth > 512)
            return -1;
        const char c = m_text[i];
        if (c == '"')
            return stringEnd(i);
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++i;
            skipSpace(i);
            if (i < m_text.size() && m_text[i] == close)
                return i + 1;
            for (;;) {
                if (c == '{') {
                    if (i >= m_text.size() || m_text[i] != '"')
                        return -1;
                    i = stringEnd(i);
                    if (i < 0)
                        return -1;
                    skipSpace(i);
                    if (i >= m_text.size() || m_text[i] != ':')
                        return -1;
                    ++i;
                    skipSpace(i);
                }
                i = valueEnd(i, depth + 1);
                if (i < 0)
                    return -1;
                skipSpace(i);
                if (i >= m_text.size())
                    return -1;
                if (m_text[i] == close)
                    return i + 1;
                if (m_text[i] != ',')
                    return -1;
                ++i;
                skipSpace(i);
            }
        }
        // A number or a literal runs to the next delimiter.
        const qsizetype start = i;
        // Numbers and the literals are only delimited, not checked: for 12.5} at 0 the span ends
        // at 4. An empty run, as after the trailing comma in [1,], is -1.
        while (i < m_text.size() && !QByteArrayView(",}] \t\r\n").contains(m_text[i]))
            ++i;
        return i > start ? i : -1;
    }
    // The value of member `key` of the object at `i`: its start and end.
    std::optional<std::pair<qsizetype, qsizetype>> member(qsizetype i, const QByteArray& key) const
    {
        if (i >= m_text.size() || m_text[i] != '{')
            return std::nullopt;
        ++i;
        skipSpace(i);
        while (i < m_text.size() && m_text[i] == '"') {
            const qsizetype keyEnd = stringEnd(i);
            if (keyEnd < 0)
                return std::nullopt;
            // The key's raw bytes between its quotes: keyEnd - i - 2 drops both quotes, so "ab" at
            // 10 ends at 14 and gives mid(11, 2).
            const QByteArray name = m_text.mid(i + 1, keyEnd - i - 2);
            i = keyEnd;
            skipSpace(i);
            if (i >= m_text.size() || m_text[i] != ':')
                return std::nullopt;
            ++i;
            skipSpace(i);
            // Every value is skipped whole whatever its key, so only direct members are compared
            // and the first match wins.
            const qsizetype end = valueEnd(i);
            if (end < 0)
                return std::nullopt;
            if (name == key)
                return std::make_pair(i, end);
            i = end;
            skipSpace(i);
            if (i < m_text.size() && m_text[i] == ',') {
                ++i;
                skipSpace(i);
            }
        }
        return std::nullopt;
    }
    // Members of the object between `start` and `end`.
    int members(qsizetype start, qsizetype end) const
    {
        int n = 0;
        // Steps key, colon and value as member does, up to end or the first value that fails to
        // scan; the colon is stepped over unchecked, and emptyObjects calls this only on text that
        // has parsed.
        qsizetype i = start + 1;
        skipSpace(i);
        while (i < end && m_text[i] == '"') {
            ++n;
            i = stringEnd(i);
            skipSpace(i);
            ++i;  // the colon
            skipSpace(i);
            i = valueEnd(i);
            if (i < 0)
                return n;
            skipSpace(i);
            if (i < end && m_text[i] == ',')
                ++i;
            skipSpace(i);
        }
        return n;
    }

private:
    // A reference, not a copy: the scanned array must outlive the Scanner.
    const QByteArray& m_text;
};

}  // namespace

// An empty path returns the root value's span. In {"a":{"b":1}} the path a, b ends on (10, 11).
// member needs '{' at the span's start, so a path through an array or scalar gives nothing.
std::optional<std::pair<qsizetype, qsizetype>> find(const QByteArray& json, const QStringList& path)
{
    const Scanner scan(json);
    qsizetype i = 0;
    scan.skipSpace(i);
    std::pair<qsizetype, qsizetype> span{i, scan.valueEnd(i)};
    if (span.second < 0)
        return std::nullopt;
    for (const QString& key : path) {
        const auto next = scan.member(span.first, key.toUtf8());
        if (!next)
            return std::nullopt;
        span = *next;
    }
    return span;
}

std::optional<QByteArray> emptyObjects(const QByteArray& json, const QList<QStringList>& paths, int* emptied)
{
    // The whole text is validated first, since the scanner does not check numbers or literals.
    if (QJsonDocument::fromJson(json).isNull())
        return std::nullopt;
    const Scanner scan(json);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    int count = 0;
    for (const QStringList& path : paths) {
        const auto span = find(json, path);
        if (!span)
            continue;
        // One found value that is not an object fails the whole edit, so nothing is emptied.
        if (json[span->first] != '{')
            return std::nullopt;
        count += scan.members(span->first, span->second);
        spans.push_back(*span);
    }
    // From the end, so earlier offsets stay true.
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QByteArray out = json;
    for (const auto& [start, end] : spans)
        out.replace(start, end - start, "{}");
    // The count is written only when the result parses, so *emptied stays untouched otherwise.
    if (QJsonDocument::fromJson(out).isNull())
        return std::nullopt;
    if (emptied)
        *emptied = count;
    return out;
}

}  // namespace JsonSpan
