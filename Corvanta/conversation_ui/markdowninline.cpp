/*
 * Turns the inline markdown of a text into styled runs, a list of its links and images, or plain
 * text. The parser scans once from left to right and builds a tree of nodes under node 0, while
 * two stacks remember the delimiter runs and brackets that may still pair up. Emphasis is settled
 * inside a link as soon as the link closes, and over the rest when the scan ends; only then is the
 * tree walked for its result. Text with an unpaired surrogate is not parsed.
 */
#include "markdowninline.h"

#include <array>
#include <vector>

namespace {

// Reads a surrogate pair as one character, so that the one after a delimiter run is classed whole.
// An unpaired half comes back as its own value. `i` must lie inside `s`.
char32_t codePointAt(QStringView s, qsizetype i)
{
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i + 1]);
    return c.unicode();
}

// The character that ends just before `i`, which must be at least 1. The test for `i >= 2` keeps
// the look at a high half from reading before the start.
char32_t codePointBefore(QStringView s, qsizetype i)
{
    const QChar c = s[i - 1];
    if (c.isLowSurrogate() && i >= 2 && s[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(s[i - 2], c);
    return c.unicode();
}

// The four ranges are the printable ASCII characters between and around the digits and letters, so
// symbols such as "$" and "+" count too.
bool isAsciiPunctuation(char32_t c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// Decides which side of a delimiter run touches a word. Above ASCII only space separators count,
// such as the no-break space U+00A0.
bool isUnicodeWhitespace(char32_t c)
{
    if (c < 0x80)
        return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
    return QChar::category(c) == QChar::Separator_Space;
}

// Above ASCII only the punctuation categories count, not the symbols: "$" is punctuation here
// through its ASCII range, "€" is not.
bool isPunctuation(char32_t c)
{
    if (c < 0x80)
        return isAsciiPunctuation(c);
    switch (QChar::category(c)) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
            return true;
        default:
            return false;
    }
}

// Kept to ASCII on purpose of the syntax: QChar::isLetter would also take "é", which may not start
// a tag name, a scheme or an entity name.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlphanumeric(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

// Characters that may start inline syntax; everything else is copied as is.
bool isSpecial(QChar c)
{
    switch (c.unicode()) {
        case u'\\':
        case u'`':
        case u'*':
        case u'_':
        case u'~':
        case u'[':
        case u']':
        case u'!':
        case u'<':
        case u'&':
        case 0:
            return true;
        default:
            return false;
    }
}

// The name stands without its "&" and ";". Names are compared with their case, so "prime" and
// "Prime" are two entries.
struct NamedEntity {
    const char16_t *name;
    char32_t codePoint;
};

// The named character references answers use; others stay as typed.
constexpr std::array kEntities = {
    NamedEntity{u"amp", U'&'},      NamedEntity{u"lt", U'<'},       NamedEntity{u"gt", U'>'},
    NamedEntity{u"quot", U'"'},     NamedEntity{u"apos", U'\''},    NamedEntity{u"nbsp", 0xa0},
    NamedEntity{u"copy", 0xa9},     NamedEntity{u"reg", 0xae},      NamedEntity{u"trade", 0x2122},
    NamedEntity{u"sect", 0xa7},     NamedEntity{u"para", 0xb6},     NamedEntity{u"deg", 0xb0},
    NamedEntity{u"plusmn", 0xb1},   NamedEntity{u"times", 0xd7},    NamedEntity{u"divide", 0xf7},
    NamedEntity{u"middot", 0xb7},   NamedEntity{u"laquo", 0xab},    NamedEntity{u"raquo", 0xbb},
    NamedEntity{u"ndash", 0x2013},  NamedEntity{u"mdash", 0x2014},  NamedEntity{u"lsquo", 0x2018},
    NamedEntity{u"rsquo", 0x2019},  NamedEntity{u"ldquo", 0x201c},  NamedEntity{u"rdquo", 0x201d},
    NamedEntity{u"bull", 0x2022},   NamedEntity{u"hellip", 0x2026}, NamedEntity{u"prime", 0x2032},
    NamedEntity{u"Prime", 0x2033},  NamedEntity{u"dagger", 0x2020}, NamedEntity{u"Dagger", 0x2021},
    NamedEntity{u"permil", 0x2030}, NamedEntity{u"euro", 0x20ac},   NamedEntity{u"pound", 0xa3},
    NamedEntity{u"yen", 0xa5},      NamedEntity{u"cent", 0xa2},     NamedEntity{u"frac12", 0xbd},
    NamedEntity{u"frac14", 0xbc},   NamedEntity{u"frac34", 0xbe},   NamedEntity{u"larr", 0x2190},
    NamedEntity{u"rarr", 0x2192},   NamedEntity{u"uarr", 0x2191},   NamedEntity{u"darr", 0x2193},
    NamedEntity{u"harr", 0x2194},   NamedEntity{u"rArr", 0x21d2},   NamedEntity{u"lArr", 0x21d0},
    NamedEntity{u"hArr", 0x21d4},   NamedEntity{u"le", 0x2264},     NamedEntity{u"ge", 0x2265},
    NamedEntity{u"ne", 0x2260},     NamedEntity{u"asymp", 0x2248},  NamedEntity{u"minus", 0x2212},
    NamedEntity{u"infin", 0x221e},  NamedEntity{u"ensp", 0x2002},   NamedEntity{u"emsp", 0x2003},
    NamedEntity{u"thinsp", 0x2009}, NamedEntity{u"shy", 0xad},      NamedEntity{u"zwj", 0x200d},
    NamedEntity{u"zwnj", 0x200c},   NamedEntity{u"iexcl", 0xa1},    NamedEntity{u"iquest", 0xbf},
    NamedEntity{u"check", 0x2713},  NamedEntity{u"cross", 0x2717},
};

// Zero, surrogate values and values past U+10FFFF become U+FFFD, so a numeric reference cannot put
// broken UTF-16 into the output.
void appendCodePoint(QString &out, char32_t c)
{
    if (c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        c = 0xfffd;
    // A character above U+FFFF takes two units: U+1F600 is written as D83D DE00.
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// Length of an entity or numeric character reference at s[i] ('&'), its
// character appended to `out`; 0 when there is none.
qsizetype readEntity(QStringView s, qsizetype i, QString &out)
{
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    if (j < n && s[j] == u'#') {
        ++j;
        const bool hex = j < n && (s[j] == u'x' || s[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digitsStart = j;
        char32_t value = 0;
        // Six hex or seven decimal digits at most, so `value` stays far inside 32 bits (9999999 at
        // the highest). One digit more leaves `j` on a digit where the ";" must be, and the
        // reference is refused.
        while (j < n && j - digitsStart < (hex ? 6 : 7)) {
            const QChar c = s[j];
            int digit = -1;
            if (isAsciiDigit(c))
                digit = c.unicode() - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c.unicode() - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c.unicode() - u'A' + 10;
            if (digit < 0)
                break;
            // For "&#x41;" the value goes 4, then 4 * 16 + 1 = 65, which is "A"; `j` stops on the
            // ";" at 5 and the length returned is 6.
            value = value * (hex ? 16 : 10) + char32_t(digit);
            ++j;
        }
        // Nothing has been appended yet when this gives up, so the caller can write the "&" itself
        // and go on with the next character.
        if (j == digitsStart || j >= n || s[j] != u';')
            return 0;
        appendCodePoint(out, value);
        return j + 1 - i;
    }
    const qsizetype nameStart = j;
    // The limit of 32 bounds the look ahead, so a "&" before a long word does not read all of it.
    while (j < n && j - nameStart < 32 && isAsciiAlphanumeric(s[j]))
        ++j;
    if (j == nameStart || !isAsciiLetter(s[nameStart]) || j >= n || s[j] != u';')
        return 0;
    const QStringView name = s.sliced(nameStart, j - nameStart);
    // A well-formed name that is not in the table returns 0 as well, and so stays as typed.
    for (const NamedEntity &entity : kEntities) {
        if (name == QStringView(entity.name)) {
            appendCodePoint(out, entity.codePoint);
            return j + 1 - i;
        }
    }
    return 0;
}

// Backslash escapes and character references resolved, as in link targets.
QString unescape(QStringView s)
{
    QString out;
    // Room for the input is enough: an escape shrinks from two units to one, and a reference is
    // longer than the character it stands for.
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        // A backslash before anything but ASCII punctuation is an ordinary character and stays, as
        // in "C:\dir".
        if (c == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1].unicode())) {
            out += s[i + 1];
            i += 2;
        } else if (c == u'&') {
            const qsizetype used = readEntity(s, i, out);
            if (used == 0)
                out += c;
            i += used ? used : 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// An element of the tree. Nodes point to each other by index into m_nodes, with -1 for none,
// because the vector moves its elements when it grows and pointers would not survive that.
struct Node {
    enum Type : quint8 { Root, Text, Code, Emphasis, Strong, Strike, Link, Image, Raised, Lowered };
    Type type = Text;
    QString text;         // Text and Code
    QString href;         // Link and Image
    qsizetype begin = 0;  // Link and Image: where they stand in the text
    qsizetype end = 0;
    int parent = -1;
    int first = -1;
    int last = -1;
    int prev = -1;
    int next = -1;
};

// A run of "*", "_" or "~" that may still open or close emphasis. The live ones form a linked list
// by index, in text order. `length` keeps the run's first size, while the text of `node` shrinks
// as characters are used up.
struct Delimiter {
    int node = -1;
    char16_t ch = 0;
    int length = 0;  // of the whole run, for the rule of three
    bool canOpen = false;
    bool canClose = false;
    int prev = -1;
    int next = -1;
};

// A "[" or "![" still waiting for its "]". Its marker is already in the tree as text, so a bracket
// that is not closed needs no more work to show as typed.
struct Bracket {
    int node = -1;
    qsizetype at = 0;  // of its "[" or "!["
    bool image = false;
    int delimiterBottom = 0;  // delimiters from this index on lie inside the brackets
};

// The CommonMark inline algorithm (delimiter stack and bracket stack), with
// GitHub's strikethrough and without soft-break or whitespace normalisation.
class InlineParser {
public:
    // The root takes index 0, which the walks rely on: reaching node 0 while climbing means the
    // end of the tree. The parser keeps a view only, so the characters must outlive it.
    explicit InlineParser(QStringView text) : m_s(text)
    {
        Node root;
        root.type = Node::Root;
        m_nodes.push_back(std::move(root));
    }

    QList<InlineRun> parse()
    {
        run();
        return flatten();
    }

    // The outermost links and images, in order.
    QList<InlineLink> parseLinks()
    {
        run();
        QList<InlineLink> links;
        int current = m_nodes[0].first;
        while (current >= 0) {
            // A link or image is reported whole and not entered, so an image inside a link is not
            // listed on its own. Other nodes with children are entered, which finds a link inside
            // emphasis.
            const Node &node = m_nodes[current];
            if (node.type == Node::Link || node.type == Node::Image) {
                links.append(InlineLink{node.begin, node.end, node.href, textUnder(current), node.type == Node::Image});
            } else if (node.first >= 0) {
                current = node.first;
                continue;
            }
            current = nextAfter(current);
        }
        return links;
    }

private:
    // Each branch must move m_pos forward by at least one character, or the loop would not end.
    // Plain characters gather in m_pending and become a node only when another node has to follow
    // them.
    void run()
    {
        const qsizetype n = m_s.size();
        while (m_pos < n) {
            const QChar c = m_s[m_pos];
            switch (c.unicode()) {
                case u'\\':
                    handleBackslash();
                    break;
                case u'`':
                    handleBackticks();
                    break;
                case u'*':
                case u'_':
                case u'~':
                    handleDelimiterRun(c.unicode());
                    break;
                case u'[':
                    pushBracket(1, false);
                    break;
                case u'!':
                    // Only "![" starts an image; a "!" before anything else is plain text.
                    if (m_pos + 1 < n && m_s[m_pos + 1] == u'[') {
                        pushBracket(2, true);
                    } else {
                        m_pending += c;
                        ++m_pos;
                    }
                    break;
                case u']':
                    handleCloseBracket();
                    break;
                case u'<':
                    // The script tags must be tried before raw HTML, which would take "<sup>" as a
                    // tag to show as typed. A handler that returns false has changed neither m_pos
                    // nor m_pending, so the next one starts from the same "<".
                    if (!handleScript() && !handleAutolink() && !handleRawHtml()) {
                        m_pending += c;
                        ++m_pos;
                    }
                    break;
                case u'&': {
                    const qsizetype used = readEntity(m_s, m_pos, m_pending);
                    if (used == 0)
                        m_pending += c;
                    m_pos += used ? used : 1;
                    break;
                }
                // A null character shows as the replacement character.
                case 0:
                    m_pending += QChar(0xfffd);
                    ++m_pos;
                    break;
                default: {
                    // Copies a whole plain stretch at once. Every character with a case in this
                    // switch must also be in isSpecial, or the stretch would run over it and its
                    // syntax would be lost.
                    qsizetype end = m_pos + 1;
                    while (end < n && !isSpecial(m_s[end]))
                        ++end;
                    m_pending += m_s.sliced(m_pos, end - m_pos);
                    m_pos = end;
                }
            }
        }
        // The last text has to be in the tree before emphasis is settled: wrapping moves sibling
        // nodes, and text still pending would stay outside.
        flushText();
        processEmphasis(0);
    }

    // The node after `node` in document order, its children left out; -1 at the end.
    int nextAfter(int node) const
    {
        // Climbs until a node has a next sibling. The root has none and is index 0, so a climb
        // that reaches it ends the walk.
        while (node > 0 && m_nodes[node].next < 0)
            node = m_nodes[node].parent;
        return node > 0 ? m_nodes[node].next : -1;
    }

    // The text of the nodes under `node`.
    QString textUnder(int node) const
    {
        QString text;
        // The first node that is not under `node`. For the last node of the tree it is -1, and the
        // loop then ends because `current` turns negative.
        const int stop = nextAfter(node);
        for (int current = m_nodes[node].first; current >= 0 && current != stop;) {
            const Node &at = m_nodes[current];
            text += at.text;
            current = at.first >= 0 ? at.first : nextAfter(current);
        }
        return text;
    }

    // The node belongs to no parent until appendChild or insertAfter places it. Growing the vector
    // may move the nodes, so a reference to one must not be used after this call.
    int newNode(Node::Type type, QString text = {})
    {
        Node node;
        node.type = type;
        node.text = std::move(text);
        m_nodes.push_back(std::move(node));
        return int(m_nodes.size()) - 1;
    }

    // Overwrites the child's own links without looking at them: a child that sits elsewhere in the
    // tree must go through unlink first.
    void appendChild(int parent, int child)
    {
        Node &p = m_nodes[parent];
        Node &c = m_nodes[child];
        c.parent = parent;
        c.prev = p.last;
        c.next = -1;
        if (p.last >= 0)
            m_nodes[p.last].next = child;
        else
            p.first = child;
        p.last = child;
    }

    // `sibling` must already have a parent, since a node placed after the last child becomes that
    // parent's new last one.
    void insertAfter(int sibling, int node)
    {
        Node &s = m_nodes[sibling];
        Node &c = m_nodes[node];
        c.parent = s.parent;
        c.prev = sibling;
        c.next = s.next;
        if (s.next >= 0)
            m_nodes[s.next].prev = node;
        else
            m_nodes[s.parent].last = node;
        s.next = node;
    }

    // Takes a node out of its sibling chain; its own children stay under it. Its `next` is
    // cleared, so loops that move siblings read that before calling this.
    void unlink(int node)
    {
        Node &c = m_nodes[node];
        if (c.prev >= 0)
            m_nodes[c.prev].next = c.next;
        else if (c.parent >= 0)
            m_nodes[c.parent].first = c.next;
        if (c.next >= 0)
            m_nodes[c.next].prev = c.prev;
        else if (c.parent >= 0)
            m_nodes[c.parent].last = c.prev;
        c.parent = c.prev = c.next = -1;
    }

    // Puts the pending text into the tree first, so that it stands before the new node as in the
    // source. Everything is added at the top level; a link or an emphasis gathers its content from
    // there later.
    int addNode(Node::Type type, QString text = {})
    {
        flushText();
        const int node = newNode(type, std::move(text));
        appendChild(0, node);
        return node;
    }

    void flushText()
    {
        if (m_pending.isEmpty())
            return;
        const int node = newNode(Node::Text, std::move(m_pending));
        // A moved-from string has no promised content, so it is set to empty explicitly.
        m_pending = QString();
        appendChild(0, node);
    }

    // "\*" leaves a plain "*" that the scan does not see as a marker. At the end of the text, or
    // before a letter or a line break, the backslash itself is kept.
    void handleBackslash()
    {
        const qsizetype next = m_pos + 1;
        if (next < m_s.size() && isAsciiPunctuation(m_s[next].unicode())) {
            m_pending += m_s[next];
            m_pos += 2;
        } else {
            m_pending += u'\\';
            ++m_pos;
        }
    }

    // Looks for the next backtick run of exactly the same length; runs of other lengths in between
    // are part of the code. Without a match the opening run is plain text, and the scan goes on
    // right after it.
    void handleBackticks()
    {
        const qsizetype n = m_s.size();
        const qsizetype start = m_pos;
        qsizetype after = start;
        while (after < n && m_s[after] == u'`')
            ++after;
        const qsizetype length = after - start;
        m_pos = after;
        // Once the rest has been scanned, the last run of each length tells
        // whether a closing run can still come.
        if (m_backticksScanned && length < qsizetype(m_lastBacktickRun.size()) && m_lastBacktickRun[length] < after) {
            // Entries start at 0, which is below `after`, so a length not met in the scan also
            // ends here. Without this shortcut each of many unmatched runs would search to the end
            // of the text again.
            m_pending += m_s.sliced(start, length);
            return;
        }
        for (qsizetype i = m_s.indexOf(u'`', after); i >= 0; i = m_s.indexOf(u'`', i)) {
            qsizetype j = i;
            while (j < n && m_s[j] == u'`')
                ++j;
            // Later runs overwrite earlier ones, which leaves the start of the last run per
            // length. Runs of 64 or more do not fit the table and are searched for each time.
            if (!m_backticksScanned && j - i < qsizetype(m_lastBacktickRun.size()))
                m_lastBacktickRun[j - i] = i;
            if (j - i == length) {
                QString code = m_s.sliced(after, i - after).toString();
                code.replace(u'\n', u' ');
                // One space is taken from each end when both are there, which lets code begin or
                // end with a backtick: "`` `a` ``" gives "`a`". Code of nothing but spaces keeps
                // them all.
                if (code.size() >= 2 && code.front() == u' ' && code.back() == u' ' &&
                    code.count(u' ') != code.size()) {
                    code.chop(1);
                    code.remove(0, 1);
                }
                addNode(Node::Code, std::move(code));
                m_pos = j;
                return;
            }
            i = j;
        }
        // Set only when a search has reached the end of the text, because before that the table
        // may lack runs that come later.
        m_backticksScanned = true;
        m_pending += m_s.sliced(start, length);
    }

    // Decides from the characters on both sides whether the run may open or close emphasis. The
    // run first becomes a text node of its own, so what no partner uses up is shown as typed.
    void handleDelimiterRun(char16_t ch)
    {
        const qsizetype n = m_s.size();
        const qsizetype start = m_pos;
        while (m_pos < n && m_s[m_pos] == ch)
            ++m_pos;
        const int length = int(m_pos - start);
        // The start and the end of the text count as a line break, hence as whitespace: a run at
        // the very start can open but not close.
        const char32_t before = start == 0 ? U'\n' : codePointBefore(m_s, start);
        const char32_t after = m_pos >= n ? U'\n' : codePointAt(m_s, m_pos);
        const bool beforeSpace = isUnicodeWhitespace(before);
        const bool afterSpace = isUnicodeWhitespace(after);
        const bool beforePunct = isPunctuation(before);
        const bool afterPunct = isPunctuation(after);
        // A run that leans on a word to its right can open, one that leans on a word to its left
        // can close. In "a*b" the run does both. Next to punctuation the other side decides.
        const bool leftFlanking = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool rightFlanking = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        bool canOpen = leftFlanking;
        bool canClose = rightFlanking;
        // An underscore inside a word does neither: in "snake_case" the run flanks both sides and
        // no punctuation touches it, so both flags become false.
        if (ch == u'_') {
            canOpen = leftFlanking && (!rightFlanking || beforePunct);
            canClose = rightFlanking && (!leftFlanking || afterPunct);
        }
        const int node = addNode(Node::Text, m_s.sliced(start, length).toString());
        // Three or more tildes are not strikethrough, and a run that can neither open nor close
        // has no use on the stack; both stay as the text node just added.
        if ((ch == u'~' && length > 2) || !(canOpen || canClose))
            return;
        Delimiter d;
        d.node = node;
        d.ch = ch;
        d.length = length;
        d.canOpen = canOpen;
        d.canClose = canClose;
        // The new run follows the last live one, which need not be the element before it in the
        // vector, since settled runs leave the list but not the vector.
        d.prev = m_lastDelimiter;
        m_delimiters.push_back(d);
        const int index = int(m_delimiters.size()) - 1;
        if (m_lastDelimiter >= 0)
            m_delimiters[m_lastDelimiter].next = index;
        m_lastDelimiter = index;
    }

    // Unlinks the entry but leaves it in the vector, so indices held by brackets and loops stay
    // valid. It must be in the list when this is called: an entry without a `next` is taken for
    // the last one, and a second call would reset m_lastDelimiter to -1.
    void removeDelimiter(int index)
    {
        Delimiter &d = m_delimiters[index];
        if (d.prev >= 0)
            m_delimiters[d.prev].next = d.next;
        if (d.next >= 0)
            m_delimiters[d.next].prev = d.prev;
        else
            m_lastDelimiter = d.prev;
        d.prev = d.next = -1;
    }

    // Remembers the size of m_delimiters as the bottom for this bracket. Entries are not erased or
    // reused, so each run found after the bracket has an index at or above it.
    void pushBracket(qsizetype markerLength, bool image)
    {
        const int node = addNode(Node::Text, m_s.sliced(m_pos, markerLength).toString());
        m_brackets.push_back(Bracket{node, m_pos, image, int(m_delimiters.size())});
        m_pos += markerLength;
    }

    // Passes spaces, tabs and at most one line break. It stops on a second one, so a link's
    // parentheses do not reach over a blank line.
    qsizetype skipSpaces(qsizetype i) const
    {
        bool newline = false;
        while (i < m_s.size()) {
            const QChar c = m_s[i];
            if (c == u'\n') {
                if (newline)
                    break;
                newline = true;
            } else if (c != u' ' && c != u'\t') {
                break;
            }
            ++i;
        }
        return i;
    }

    // "(destination "title")" after a closing bracket: the target, with the
    // position after the parenthesis.
    std::optional<QString> parseLinkTail(qsizetype i, qsizetype &end) const
    {
        const qsizetype n = m_s.size();
        // The "(" must follow the "]" directly. `end` is written only on success, and nothing in
        // the parser changes, so a failed try costs the caller no repair.
        if (i >= n || m_s[i] != u'(')
            return std::nullopt;
        i = skipSpaces(i + 1);
        QString destination;
        // In angle brackets the destination may hold spaces and unbalanced parentheses, but no
        // line break and no bare "<".
        if (i < n && m_s[i] == u'<') {
            qsizetype j = i + 1;
            while (j < n) {
                const QChar c = m_s[j];
                if (c == u'\\' && j + 1 < n && isAsciiPunctuation(m_s[j + 1].unicode())) {
                    j += 2;
                    continue;
                }
                if (c == u'>' || c == u'<' || c == u'\n')
                    break;
                ++j;
            }
            if (j >= n || m_s[j] != u'>')
                return std::nullopt;
            destination = unescape(m_s.sliced(i + 1, j - i - 1));
            i = j + 1;
        } else {
            // Without angle brackets it ends at a space, a control character or the ")" that has
            // no partner: in "(a_(b))" the depth goes 1, 0, and the last ")" ends "a_(b)". "()"
            // gives an empty destination, which still counts as a target.
            qsizetype j = i;
            int depth = 0;
            while (j < n) {
                const QChar c = m_s[j];
                if (c == u'\\' && j + 1 < n && isAsciiPunctuation(m_s[j + 1].unicode())) {
                    j += 2;
                    continue;
                }
                if (c == u'(') {
                    // Deeper nesting than 32 makes this no link at all.
                    if (++depth > 32)
                        return std::nullopt;
                } else if (c == u')') {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (c.unicode() <= 0x20 || c.unicode() == 0x7f) {
                    break;
                }
                ++j;
            }
            if (depth != 0)
                return std::nullopt;
            destination = unescape(m_s.sliced(i, j - i));
            i = j;
        }
        // A title needs some space after the destination. It is read only to find where it ends;
        // its text is not kept.
        const qsizetype beforeTitle = i;
        i = skipSpaces(i);
        if (i > beforeTitle && i < n && (m_s[i] == u'"' || m_s[i] == u'\'' || m_s[i] == u'(')) {
            const QChar open = m_s[i];
            const QChar close = open == u'(' ? QChar(u')') : open;
            qsizetype j = i + 1;
            while (j < n && m_s[j] != close) {
                // An escaped character is stepped over with its backslash, so an escaped quote
                // does not end the title. Inside a title in parentheses another bare "(" refuses
                // the link.
                if (m_s[j] == u'\\' && j + 1 < n && isAsciiPunctuation(m_s[j + 1].unicode()))
                    ++j;
                else if (open == u'(' && m_s[j] == u'(')
                    return std::nullopt;
                ++j;
            }
            if (j >= n)
                return std::nullopt;
            i = skipSpaces(j + 1);
        }
        if (i >= n || m_s[i] != u')')
            return std::nullopt;
        end = i + 1;
        return destination;
    }

    // Pairs the "]" with the latest open bracket and makes a link or image if a target in
    // parentheses follows. The bracket is dropped in either case, so in a failed "[a]" both marks
    // remain as text.
    void handleCloseBracket()
    {
        ++m_pos;
        if (m_brackets.empty()) {
            m_pending += u']';
            return;
        }
        const Bracket opener = m_brackets.back();
        // In "[a [b](u)](v)" the inner link sets m_linkOpenersFrom to 1. At the last "]" one
        // bracket is open, 1 > 1 is false, and the outer pair stays text. Images may hold links,
        // so they skip the test.
        const bool active = opener.image || m_brackets.size() > m_linkOpenersFrom;
        qsizetype end = 0;
        const std::optional<QString> target = active ? parseLinkTail(m_pos, end) : std::nullopt;
        m_brackets.pop_back();
        // Once the barred brackets are popped, the limit comes down with the stack; otherwise a
        // later "[" at the same index would be barred as well.
        m_linkOpenersFrom = std::min(m_linkOpenersFrom, m_brackets.size());
        if (!target) {
            m_pending += u']';
            return;
        }
        // The end of the label may still be pending; it must be a node before the siblings are
        // moved under the link.
        flushText();
        m_pos = end;
        const int link = newNode(opener.image ? Node::Image : Node::Link);
        m_nodes[link].href = *target;
        m_nodes[link].begin = opener.at;
        m_nodes[link].end = end;
        // All that stands after the marker at the top level is the label, because the scan has
        // added nothing past the "]" yet. `next` is read first, as unlink clears it.
        for (int child = m_nodes[opener.node].next; child >= 0;) {
            const int next = m_nodes[child].next;
            unlink(child);
            appendChild(link, child);
            child = next;
        }
        appendChild(0, link);
        // Settles the emphasis of the label now and drops its unused runs, so none pairs with a
        // run outside: in "[*a](u)*" both stars stay text instead of crossing the link's border.
        processEmphasis(opener.delimiterBottom);
        // The "[" or "![" was kept as text in case no link came of it; now it goes.
        unlink(opener.node);
        // No link holds another: every "[" still open now opens none.
        if (!opener.image)
            m_linkOpenersFrom = m_brackets.size();
    }

    // "<sup>…</sup>" or "<sub>…</sub>" as the tag scan writes them: a mark
    // raised or lowered, its characters as they are.
    bool handleScript()
    {
        const QStringView rest = m_s.sliced(m_pos);
        const bool raised = rest.startsWith(u"<sup>");
        if (!raised && !rest.startsWith(u"<sub>"))
            return false;
        constexpr qsizetype kTag = 5;
        const qsizetype from = m_pos + kTag;
        qsizetype end = from;
        // The content ends at the first "<" or line break, so a script with another tag inside is
        // not taken here and goes on to the other handlers.
        while (end < m_s.size() && m_s[end] != u'<' && m_s[end] != u'\n')
            ++end;
        if (end == from || !m_s.sliced(end).startsWith(raised ? QStringView(u"</sup>") : QStringView(u"</sub>")))
            return false;
        const int mark = addNode(raised ? Node::Raised : Node::Lowered);
        // The content goes in as one text node, so a "*" in it is not read as a marker.
        appendChild(mark, newNode(Node::Text, m_s.sliced(from, end - from).toString()));
        // The closing tag is one character longer than the opening one: for "<sup>2</sup>" at 0
        // the content is at 5, `end` is 6 and the scan goes on at 12.
        m_pos = end + kTag + 1;
        return true;
    }

    // "<scheme:…>" or "<user@host>".
    bool handleAutolink()
    {
        const qsizetype n = m_s.size();
        qsizetype j = m_pos + 1;
        if (j < n && isAsciiLetter(m_s[j])) {
            qsizetype k = j + 1;
            // A scheme has 2 to 32 characters and starts with a letter; a single letter before the
            // colon is not enough.
            while (k < n && k - j < 32 &&
                   (isAsciiAlphanumeric(m_s[k]) || m_s[k] == u'+' || m_s[k] == u'.' || m_s[k] == u'-'))
                ++k;
            if (k - j >= 2 && k < n && m_s[k] == u':') {
                qsizetype e = k + 1;
                while (e < n && m_s[e] != u'>' && m_s[e] != u'<' && m_s[e].unicode() > 0x20 && m_s[e].unicode() != 0x7f)
                    ++e;
                if (e < n && m_s[e] == u'>') {
                    // addAutolink takes m_pos as the start of the link, so m_pos may move only
                    // after the call.
                    addAutolink(m_s.sliced(j, e - j), QString(), e + 1);
                    m_pos = e + 1;
                    return true;
                }
            }
        }
        // Email: local part, "@", labels of letters, digits and inner hyphens.
        static const QString localChars = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
        // Starts again from the first character after "<", whatever the scheme test has read.
        qsizetype k = j;
        while (k < n && (isAsciiAlphanumeric(m_s[k]) || localChars.contains(m_s[k])))
            ++k;
        if (k == j || k >= n || m_s[k] != u'@')
            return false;
        qsizetype e = k + 1;
        while (true) {
            const qsizetype label = e;
            // A label has at most 63 characters. A longer one stops the loop on a letter, digit or
            // hyphen, which is neither "." nor ">", and the address is refused.
            while (e < n && e - label < 63 && (isAsciiAlphanumeric(m_s[e]) || m_s[e] == u'-'))
                ++e;
            // An empty label, as after a dot with nothing behind it, or one with a hyphen at
            // either end refuses the whole address.
            if (e == label || m_s[label] == u'-' || m_s[e - 1] == u'-')
                return false;
            if (e < n && m_s[e] == u'.') {
                ++e;
                continue;
            }
            break;
        }
        if (e >= n || m_s[e] != u'>')
            return false;
        addAutolink(m_s.sliced(j, e - j), QStringLiteral("mailto:"), e + 1);
        m_pos = e + 1;
        return true;
    }

    // The autolink from m_pos (its "<") to `end`.
    void addAutolink(QStringView text, const QString &prefix, qsizetype end)
    {
        const int link = addNode(Node::Link);
        // The target has escapes and character references resolved, while the label below shows
        // the address as typed: "&amp;" is "&" only in the target.
        m_nodes[link].href = prefix + unescape(text);
        m_nodes[link].begin = m_pos;
        m_nodes[link].end = end;
        const int label = newNode(Node::Text, text.toString());
        appendChild(link, label);
    }

    // Inline HTML (tags and comments) is shown as typed, but its characters
    // must not act as emphasis or link markers.
    bool handleRawHtml()
    {
        const qsizetype n = m_s.size();
        const qsizetype start = m_pos;
        qsizetype i = start + 1;
        const auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
        // In a comment the first "--" must be the one that ends it. "<!-->" and "<!--->" are
        // refused, since the opening would share its dashes with the end.
        if (m_s.sliced(i).startsWith(u"!--")) {
            i += 3;
            const QStringView rest = m_s.sliced(i);
            if (rest.startsWith(u'>') || rest.startsWith(u"->"))
                return false;
            const qsizetype dashes = m_s.indexOf(u"--", i);
            if (dashes < 0 || dashes + 2 >= n || m_s[dashes + 2] != u'>')
                return false;
            i = dashes + 3;
        } else {
            const bool closing = i < n && m_s[i] == u'/';
            if (closing)
                ++i;
            if (i >= n || !isAsciiLetter(m_s[i]))
                return false;
            while (i < n && (isAsciiAlphanumeric(m_s[i]) || m_s[i] == u'-'))
                ++i;
            if (!closing) {
                // `j` looks ahead and `i` moves only past an attribute that was read in full. With
                // no space before it, or no name after the space, the loop leaves `i` where it was
                // for the check of the tag's end.
                while (true) {
                    qsizetype j = i;
                    while (j < n && isSpace(m_s[j]))
                        ++j;
                    if (j == i || j >= n || !(isAsciiLetter(m_s[j]) || m_s[j] == u'_' || m_s[j] == u':'))
                        break;
                    while (j < n && (isAsciiAlphanumeric(m_s[j]) || m_s[j] == u'_' || m_s[j] == u'.' ||
                                     m_s[j] == u':' || m_s[j] == u'-'))
                        ++j;
                    // A name alone is a whole attribute, as in "<input disabled>", so `i` moves
                    // here before the "=" is looked for.
                    i = j;
                    while (j < n && isSpace(m_s[j]))
                        ++j;
                    if (j < n && m_s[j] == u'=') {
                        ++j;
                        while (j < n && isSpace(m_s[j]))
                            ++j;
                        if (j >= n)
                            return false;
                        // A quoted value runs to the same quote, so a ">" inside it does not end
                        // the tag.
                        if (m_s[j] == u'"' || m_s[j] == u'\'') {
                            const qsizetype close = m_s.indexOf(m_s[j], j + 1);
                            if (close < 0)
                                return false;
                            j = close + 1;
                        } else {
                            const qsizetype valueStart = j;
                            while (j < n && !isSpace(m_s[j]) && !QStringView(u"\"'=<>`").contains(m_s[j]))
                                ++j;
                            if (j == valueStart)
                                return false;
                        }
                        i = j;
                    }
                }
            }
            while (i < n && isSpace(m_s[i]))
                ++i;
            if (!closing && i < n && m_s[i] == u'/')
                ++i;
            // Closing tags skip the attribute loop, so "</a b>" fails here.
            if (i >= n || m_s[i] != u'>')
                return false;
            ++i;
        }
        // The tag goes to the pending text as it is. Since m_pos jumps past it, a "*" or "[" in an
        // attribute is not seen by the scan.
        m_pending += m_s.sliced(start, i - start);
        m_pos = i;
        return true;
    }

    // Pairs closers with openers among the live delimiters from index `bottom` on, then drops
    // those that are left. With the bottom of a bracket only the runs inside it are touched; with
    // 0, all that remain.
    void processEmphasis(int bottom)
    {
        // Lowest opener worth trying again, per kind of closer.
        std::array<int, 10> openersBottom;
        openersBottom.fill(bottom);
        // Walks back from the last live run to the first one inside the range, so that closers are
        // handled from left to right and inner pairs are made before outer ones.
        int closer = m_lastDelimiter;
        int first = -1;
        while (closer >= bottom) {
            first = closer;
            closer = m_delimiters[closer].prev;
        }
        closer = first;
        while (closer >= 0) {
            Delimiter &c = m_delimiters[closer];
            if (!c.canClose) {
                closer = c.next;
                continue;
            }
            // Closers that would refuse the same openers share a bucket. A "**" that can also open
            // gets 1 + 3 + 2 = 6; a "~~" gets 8.
            int bucket = 0;
            if (c.ch == u'*')
                bucket = 1 + (c.canOpen ? 3 : 0) + c.length % 3;
            else if (c.ch == u'~')
                bucket = 7 + (c.length == 2 ? 1 : 0);
            int opener = c.prev;
            bool found = false;
            // The search stops at `bottom`, or earlier where a closer of this bucket has already
            // looked in vain, which keeps long rows of unmatched runs from being searched over and
            // over.
            while (opener >= bottom && opener >= openersBottom[bucket]) {
                const Delimiter &o = m_delimiters[opener];
                if (o.canOpen && o.ch == c.ch) {
                    // When one of the two runs can both open and close, their first lengths may
                    // not add up to a multiple of three unless both are one. In "*a**b*" the "**"
                    // does not close the first "*" (1 + 2 = 3), so the last "*" does, and the "**"
                    // stays text inside.
                    const bool ruleOfThree = (c.canOpen || o.canClose) && (o.length + c.length) % 3 == 0 &&
                                             !(o.length % 3 == 0 && c.length % 3 == 0);
                    const bool matches = c.ch == u'~' ? o.length == c.length : !ruleOfThree;
                    if (matches) {
                        found = true;
                        break;
                    }
                }
                opener = o.prev;
            }
            const int oldCloser = closer;
            if (found) {
                // The same closer comes back while it has characters left: "***a***" first makes
                // strong with two from each side, then emphasis around it with the third.
                closer = insertEmphasis(opener, closer);
            } else {
                // The next closer is read before removeDelimiter clears the links.
                closer = c.next;
                // A failed closer stays in the list only if it may open something later; the limit
                // includes its own index for that reason.
                openersBottom[bucket] = oldCloser;
                if (!m_delimiters[oldCloser].canOpen)
                    removeDelimiter(oldCloser);
            }
        }
        // Runs left over lose their place in the list but keep their text nodes, and so show as
        // typed.
        while (m_lastDelimiter >= bottom)
            removeDelimiter(m_lastDelimiter);
    }

    // Wraps what lies between an opener and a closer; returns the next closer.
    int insertEmphasis(int opener, int closer)
    {
        // Both nodes must be siblings with text left, the opener first. They stay in place with
        // what is not used, and the new wrapper goes between them.
        const int openerNode = m_delimiters[opener].node;
        const int closerNode = m_delimiters[closer].node;
        // These references hold only until newNode below, which may move the nodes; the text has
        // to be cut before it and read through m_nodes afterwards.
        QString &openerText = m_nodes[openerNode].text;
        QString &closerText = m_nodes[closerNode].text;
        const char16_t ch = m_delimiters[closer].ch;
        int use = 1;
        Node::Type type = Node::Emphasis;
        if (ch == u'~') {
            // Tilde runs pair only at equal length, so both are used up whole.
            use = int(closerText.size());
            type = Node::Strike;
        } else if (openerText.size() >= 2 && closerText.size() >= 2) {
            use = 2;
            type = Node::Strong;
        }
        openerText.chop(use);
        closerText.chop(use);

        // Runs between the two found no partner inside. They go, since pairing one with a later
        // run would cross this wrapper: in "*a _b* c_" the underscores stay text.
        for (int d = m_delimiters[closer].prev; d >= 0 && d != opener;) {
            const int prev = m_delimiters[d].prev;
            removeDelimiter(d);
            d = prev;
        }
        const int wrapper = newNode(type);
        for (int child = m_nodes[openerNode].next; child >= 0 && child != closerNode;) {
            const int next = m_nodes[child].next;
            unlink(child);
            appendChild(wrapper, child);
            child = next;
        }
        insertAfter(openerNode, wrapper);
        // An opener with characters left stays in the list for a later closer or another round of
        // this one.
        if (m_nodes[openerNode].text.isEmpty()) {
            unlink(openerNode);
            removeDelimiter(opener);
        }
        if (m_nodes[closerNode].text.isEmpty()) {
            // Taken before the removal, which sets the entry's `next` to -1 and would end the
            // caller's loop early.
            const int next = m_delimiters[closer].next;
            unlink(closerNode);
            removeDelimiter(closer);
            return next;
        }
        return closer;
    }

    // Walks the tree in document order without recursion, so deep nesting costs no call stack.
    // `context` holds the styles and link in force, one entry for each container entered above the
    // base entry.
    QList<InlineRun> flatten() const
    {
        struct Context {
            quint8 styles = 0;
            QString link;
        };
        QList<InlineRun> runs;
        const auto emitRun = [&runs](const QString &text, quint8 styles, const QString &link) {
            if (text.isEmpty())
                return;
            // Neighbours with the same styles and link are joined: "a*b" is three text nodes in
            // the tree but one run here.
            if (!runs.isEmpty() && runs.back().styles == styles && runs.back().link == link)
                runs.back().text += text;
            else
                runs.append(InlineRun{text, styles, link});
        };
        std::vector<Context> context{Context{}};
        int current = m_nodes[0].first;
        while (current >= 0) {
            const Node &node = m_nodes[current];
            if (node.type == Node::Text || node.type == Node::Code) {
                const quint8 styles = context.back().styles | (node.type == Node::Code ? InlineRun::Code : 0);
                emitRun(node.text, styles, context.back().link);
            } else if (node.first >= 0) {
                // The copy makes styles add up, so strong inside emphasis carries both flags. An
                // image adds nothing: its label comes out as text in the surrounding style, and
                // its address is found through parseLinks only. A link with an empty target leaves
                // its text unlinked.
                Context inner = context.back();
                if (node.type == Node::Emphasis)
                    inner.styles |= InlineRun::Emphasis;
                else if (node.type == Node::Strong)
                    inner.styles |= InlineRun::Strong;
                else if (node.type == Node::Strike)
                    inner.styles |= InlineRun::Strikethrough;
                else if (node.type == Node::Raised)
                    inner.styles |= InlineRun::Raised;
                else if (node.type == Node::Lowered)
                    inner.styles |= InlineRun::Lowered;
                else if (node.type == Node::Link && !node.href.isEmpty())
                    inner.link = node.href;
                context.push_back(std::move(inner));
                current = node.first;
                continue;
            }
            // Each step up leaves one container and drops its context. At the root the walk ends
            // and the base entry stays. A container without children was not entered, so it passes
            // through here without a pop of its own.
            while (current >= 0 && m_nodes[current].next < 0) {
                current = m_nodes[current].parent;
                if (current <= 0) {
                    current = -1;
                    break;
                }
                context.pop_back();
            }
            if (current >= 0)
                current = m_nodes[current].next;
        }
        return runs;
    }

    QStringView m_s;
    qsizetype m_pos = 0;
    // Plain text read since the last node, with escapes and references already resolved.
    QString m_pending;
    std::vector<Node> m_nodes;
    std::vector<Delimiter> m_delimiters;
    // The end of the live delimiter list, -1 when it is empty.
    int m_lastDelimiter = -1;
    std::vector<Bracket> m_brackets;
    std::size_t m_linkOpenersFrom = 0;  // the "[" below this index in m_brackets open no link
    bool m_backticksScanned = false;
    // By run length, where the last run of that length starts; 0 for a length not met.
    std::array<qsizetype, 64> m_lastBacktickRun{};
};

// Checks that each high surrogate is followed by its low half and that no low half stands alone.
bool isValidUtf16(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace MarkdownView {

// Returns nothing only for broken UTF-16; an empty text gives an empty list. The runs hold their
// own strings, so they may outlive `text`.
std::optional<QList<InlineRun>> parseInline(QStringView text)
{
    if (!isValidUtf16(text))
        return std::nullopt;
    return InlineParser(text).parse();
}

// Positions count UTF-16 units of `text` and run from the opening mark to just after the closing
// one. Broken UTF-16 gives an empty list, the same as a text without links.
QList<InlineLink> inlineLinks(QStringView text)
{
    if (!isValidUtf16(text))
        return {};
    return InlineParser(text).parseLinks();
}

QList<InlineRun> inlineRuns(QStringView text)
{
    if (auto runs = parseInline(text))
        return *std::move(runs);
    if (text.isEmpty())
        return {};
    // A text that could not be parsed is still shown, as one run without style or link.
    return {InlineRun{text.toString(), 0, {}}};
}

// Drops styles and link targets but keeps raised and lowered marks readable: "x<sup>2</sup>"
// becomes "x^(2)", which would otherwise read as "x2".
QString inlinePlainText(QStringView text)
{
    QString plain;
    for (const InlineRun &run : inlineRuns(text)) {
        if (run.has(InlineRun::Raised))
            plain += QStringLiteral("^(") + run.text + u')';
        else if (run.has(InlineRun::Lowered))
            plain += QStringLiteral("_(") + run.text + u')';
        else
            plain += run.text;
    }
    return plain;
}

}  // namespace MarkdownView
