/*
 * Turns a small HTML-like string into a flat list of styled items and answers simple questions
 * about that list. The parser walks the string once from left to right: a tag is cut out, read and
 * acted on, a character reference is decoded, and the rest is collected as pending text. Pending
 * text becomes an item only when it is flushed, so a style change has to flush first, or earlier
 * text would take the later style. Malformed markup raises no error; it comes out as text or is
 * dropped.
 */
#include "shell/MarkupDocument.h"

#include <QHash>
#include <algorithm>

namespace quillon {

namespace {

struct Tag
{
    QString name; // lower case, without the '/'
    bool closing = false;
    QHash<QString, QString> attributes; // names in lower case
};

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Index of the '>' that ends the tag opened before `from`, skipping quoted values; -1 if none.
qsizetype tagEnd(const QString& s, qsizetype from)
{
    // A null quote means outside quotes. Inside, only the same quote character ends the value, so
    // in <a title="it's > x"> the apostrophe and the first '>' are passed over. A quote left open
    // runs to the end of the string and gives -1.
    QChar quote;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

// Takes what stands between '<' and '>'. Each round of the main loop reads one key with its
// optional value, so "font size=20 color='1,2,3'" gives the name font and two attributes. A key
// without '=' gets an empty value.
Tag parseTag(QStringView body)
{
    Tag tag;
    qsizetype i = 0;
    const qsizetype n = body.size();
    if (i < n && body[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    // The name stops at '/' as well, so "br/" is read as br.
    while (i < n && !isSpace(body[i]) && body[i] != u'/')
        ++i;
    tag.name = body.mid(nameStart, i - nameStart).toString().toLower();
    while (i < n) {
        while (i < n && (isSpace(body[i]) || body[i] == u'/'))
            ++i;
        const qsizetype keyStart = i;
        while (i < n && !isSpace(body[i]) && body[i] != u'=' && body[i] != u'/')
            ++i;
        const QString key = body.mid(keyStart, i - keyStart).toString().toLower();
        while (i < n && isSpace(body[i]))
            ++i;
        QString value;
        if (i < n && body[i] == u'=') {
            ++i;
            while (i < n && isSpace(body[i]))
                ++i;
            if (i < n && (body[i] == u'\'' || body[i] == u'"')) {
                const QChar quote = body[i++];
                const qsizetype valueStart = i;
                while (i < n && body[i] != quote)
                    ++i;
                value = body.mid(valueStart, i - valueStart).toString();
                if (i < n)
                    ++i;
            } else {
                const qsizetype valueStart = i;
                // An unquoted value runs to the next white space, slashes included, so a target
                // such as a/b stays whole.
                while (i < n && !isSpace(body[i]))
                    ++i;
                value = body.mid(valueStart, i - valueStart).toString();
            }
        }
        // The first of two equal keys wins: "size=10 size=20" keeps 10.
        if (!key.isEmpty() && !tag.attributes.contains(key))
            tag.attributes.insert(key, value);
        if (key.isEmpty() && i < n && body[i] != u'/')
            ++i; // a stray character such as '='
    }
    return tag;
}

// Writes to out only on success, so a caller's preset value survives text that is no number. White
// space around the number is allowed.
bool toInt(const QString& text, int& out)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        out = value;
    return ok;
}

// "r,g,b" with each part 0 to 255; a colour name or "#rrggbb" is accepted as well.
QColor parseColor(const QString& text, const QColor& fallback)
{
    // Three parts choose the numeric form: "300,0,-5" becomes 255,0,0, while "1,x,3" gives the
    // fallback. Anything else is tried as a colour name.
    const QStringList parts = text.split(u',');
    if (parts.size() == 3) {
        int rgb[3];
        for (int k = 0; k < 3; ++k) {
            if (!toInt(parts[k], rgb[k]))
                return fallback;
            // QColor makes an invalid colour from parts outside 0 to 255, hence the clamp.
            rgb[k] = std::clamp(rgb[k], 0, 255);
        }
        return QColor(rgb[0], rgb[1], rgb[2]);
    }
    const QColor named(text.trimmed());
    return named.isValid() ? named : fallback;
}

// One character reference starting at s[i] == '&'; appends its character and returns the index after
// it, or appends '&' alone when it is not one.
qsizetype decodeEntity(const QString& s, qsizetype i, QString& out)
{
    const qsizetype semi = s.indexOf(u';', i + 1);
    // At least one and at most nine characters may stand between '&' and ';'. Otherwise only the
    // '&' is consumed, and what follows is read again as ordinary input.
    if (semi > i + 1 && semi - i <= 10) {
        const QString name = s.mid(i + 1, semi - i - 1);
        static const QHash<QString, QChar> named{
            {QStringLiteral("amp"), u'&'},   {QStringLiteral("lt"), u'<'},
            {QStringLiteral("gt"), u'>'},    {QStringLiteral("quot"), u'"'},
            {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), QChar(0xA0)}};
        if (const auto it = named.find(name.toLower()); it != named.end()) {
            out += *it;
            return semi + 1;
        }
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, values past the Unicode range and surrogate halves are no characters of their
            // own and are refused. For "&#x41;" the digits "41" are read as hexadecimal, giving
            // 65, the letter A.
            if (ok && code > 0 && code < 0x110000 && !(code >= 0xD800 && code < 0xE000)) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
                return semi + 1;
            }
        }
    }
    out += u'&';
    return i + 1;
}

// Serves one run: the items are moved out at the end, and the font stack, link and space flag are
// not reset.
class Parser
{
public:
    explicit Parser(MarkupDocument::Style base) : m_fonts{base} {}

    std::vector<MarkupDocument::Item> run(const QString& s)
    {
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar c = s[i];
            // A '<' before anything but a letter, '/' or '!' is plain text, so "1 < 2" needs no
            // escaping.
            const bool tagStart = c == u'<' && i + 1 < s.size() &&
                                  (s[i + 1].isLetter() || s[i + 1] == u'/' || s[i + 1] == u'!');
            if (tagStart) {
                const qsizetype end = tagEnd(s, i + 1);
                if (end < 0) {
                    // An unfinished tag is shown as the text it is.
                    appendText(QStringView(s).mid(i));
                    break;
                }
                handleTag(parseTag(QStringView(s).mid(i + 1, end - i - 1)));
                i = end + 1;
            } else if (c == u'&') {
                QString decoded;
                i = decodeEntity(s, i, decoded);
                // Decoded text goes straight to the pending text and is not scanned again, so
                // "&lt;br>" shows as "<br>" and breaks no line.
                appendText(decoded);
            } else {
                appendText(QStringView(s).mid(i, 1));
                ++i;
            }
        }
        flush();
        return std::move(m_items);
    }

private:
    MarkupDocument::Style style() const
    {
        // Link and underline are kept beside the font stack, so closing a font inside a link does
        // not end the link.
        MarkupDocument::Style s = m_fonts.back();
        s.link = m_link;
        s.underline = m_underline;
        return s;
    }

    // Runs of white space show as one space, as in HTML.
    void appendText(QStringView text)
    {
        // The space flag outlives the call, so white space on both sides of a tag still gives one
        // space. A non-breaking space is not in isSpace and is kept each time.
        for (const QChar c : text) {
            if (isSpace(c)) {
                if (m_lastWasSpace)
                    continue;
                m_text += u' ';
                m_lastWasSpace = true;
            } else {
                m_text += c;
                m_lastWasSpace = false;
            }
        }
    }

    void flush()
    {
        if (m_text.isEmpty())
            return;
        MarkupDocument::Item item;
        item.kind = MarkupDocument::Kind::Text;
        item.text = m_text;
        item.style = style();
        m_items.push_back(std::move(item));
        m_text.clear();
    }

    void push(MarkupDocument::Kind kind, int number = 0)
    {
        // Text collected so far stands before the new item and has to enter the list first.
        flush();
        MarkupDocument::Item item;
        item.kind = kind;
        item.style = style();
        if (kind == MarkupDocument::Kind::Picture)
            item.picture = number;
        else if (kind == MarkupDocument::Kind::VerticalSpace)
            item.space = number;
        m_items.push_back(std::move(item));
    }

    void handleTag(const Tag& tag)
    {
        if (tag.name == u"font") {
            flush();
            if (tag.closing) {
                // The base style at the bottom is never popped, so a surplus closing tag does no
                // harm and back() stays valid.
                if (m_fonts.size() > 1)
                    m_fonts.pop_back();
                return;
            }
            // Starts from the enclosing style, so a font that names only a colour keeps the size
            // around it.
            MarkupDocument::Style next = m_fonts.back();
            if (const auto it = tag.attributes.find(QStringLiteral("color")); it != tag.attributes.end())
                next.color = parseColor(*it, next.color);
            // A missing, unreadable, zero or negative size leaves the enclosing one; 500 is cut to
            // 200.
            int size = 0;
            if (const auto it = tag.attributes.find(QStringLiteral("size"));
                it != tag.attributes.end() && toInt(*it, size) && size > 0)
                next.size = std::min(size, MarkupDocument::kMaxSize);
            m_fonts.push_back(next);
        } else if (tag.name == u"a") {
            flush();
            // Links do not nest: an inner one replaces the outer, and the first closing tag ends
            // both.
            if (tag.closing) {
                m_link.clear();
                m_underline = false;
                return;
            }
            m_link = tag.attributes.value(QStringLiteral("href")).trimmed();
            m_underline = tag.attributes.value(QStringLiteral("style")).contains(u'u', Qt::CaseInsensitive);
        } else if (tag.closing) {
            return;
        } else if (tag.name == u"br") {
            push(MarkupDocument::Kind::LineBreak);
            m_lastWasSpace = true; // a new line starts without a space
        } else if (tag.name == u"img") {
            // Only pictures of the program, by number; never a file or an address.
            const QString src = tag.attributes.value(QStringLiteral("src")).trimmed();
            int number = 0;
            // "#12" gives picture 12; "12", "#x" and "#-1" add nothing.
            if (src.startsWith(u'#') && toInt(src.mid(1), number) && number >= 0) {
                push(MarkupDocument::Kind::Picture, number);
                // A picture stands in the line like a word, so a space after it is kept.
                m_lastWasSpace = false;
            }
        } else if (tag.name == u"vspace") {
            int size = 0;
            if (toInt(tag.attributes.value(QStringLiteral("size")), size) && size > 0)
                push(MarkupDocument::Kind::VerticalSpace, std::min(size, MarkupDocument::kMaxSpace));
        }
    }

    std::vector<MarkupDocument::Style> m_fonts;
    QString m_link;
    bool m_underline = false;
    QString m_text;
    // Starts as true so that white space at the very beginning is dropped.
    bool m_lastWasSpace = true;
    std::vector<MarkupDocument::Item> m_items;
};

} // namespace

MarkupDocument MarkupDocument::parse(const QString& markup)
{
    MarkupDocument doc;
    doc.m_items = Parser(Style{}).run(markup);
    return doc;
}

QStringList MarkupDocument::links() const
{
    // A link whose text is split into several items by font tags, or that occurs twice, is listed
    // once.
    QStringList out;
    for (const Item& item : m_items)
        if (!item.style.link.isEmpty() && !out.contains(item.style.link))
            out.append(item.style.link);
    return out;
}

std::vector<int> MarkupDocument::pictures() const
{
    // Unlike the links, a picture used twice is listed twice.
    std::vector<int> out;
    for (const Item& item : m_items)
        if (item.kind == Kind::Picture)
            out.push_back(item.picture);
    return out;
}

QString MarkupDocument::plainText() const
{
    QString out;
    for (const Item& item : m_items) {
        if (item.kind == Kind::Text)
            out += item.text;
        else if (item.kind == Kind::LineBreak)
            out += u'\n';
    }
    return out;
}

} // namespace quillon
