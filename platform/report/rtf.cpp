/*
 * Reads RTF bytes into a flat list of tokens, writes them back out, and turns them into the
 * visible text, placeholder replacements, formatted paragraphs and laid-out band text.
 * Document::parse is the only step that fills the token list, and every other member reads or
 * edits that list. A Walker steps through the tokens in order and tracks brace nesting, so that
 * text inside non-printing destination groups can be skipped. replace edits only the text of Text
 * tokens, and toRtf escapes that text again, so control words and groups come back out byte for
 * byte as they were read.
 */
#include "platform/report/rtf.h"
#include "platform/db/cp1252.h"
#include "platform/report/bandreport.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace rtf {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Groups whose text never prints.
const QSet<QByteArray> &destinations()
{
    // Destination words that mark a group hidden when they come right after its opening brace; a
    // starred group is hidden even when its word is not listed here.
    static const QSet<QByteArray> d = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr", "headerf",
        "footerl", "footerr", "footerf", "object", "fldinst", "listtable", "listoverridetable", "rsidtbl",
        "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl",
        "revtbl", "pgdsctbl", "author", "title", "subject", "operator", "company", "creatim", "revtim", "printim",
        "buptim", "doccomm", "nonshppict", "shppict", "userprops", "bkmkstart", "bkmkend", "template"};
    return d;
}

// Merges into the previous token when it is also text, so a run such as "caf\'e9 au" becomes one
// Text token and a key can be searched across escapes.
void appendText(std::vector<Token> &tokens, const QString &text)
{
    if (!tokens.empty() && tokens.back().kind == Token::Text) {
        tokens.back().text += text;
        return;
    }
    Token t;
    t.kind = Token::Text;
    t.text = text;
    tokens.push_back(t);
}

// Walks the tokens keeping, per group, whether its text prints and the
// destination it belongs to.
class Walker
{
public:
    // The per-group state; an opened group copies its parent's, so a group nested in a hidden
    // destination stays hidden with the same destination.
    struct Group { bool hidden = false; QByteArray destination; };

    // Call for each token in order; returns the state the token is in.
    const Group &step(const Token &t)
    {
        switch (t.kind) {
        case Token::GroupOpen:
            m_stack.push_back(m_stack.empty() ? Group() : m_stack.back());
            m_justOpened = true;
            return m_stack.back();
        case Token::GroupClose:
            if (!m_stack.empty())
                m_stack.pop_back();
            m_justOpened = false;
            return current();
        case Token::Control:
            // Only the first control word of a group, or the word straight after "\*", can name a
            // destination; a later control word in the group changes nothing.
            if (m_justOpened && !m_stack.empty()) {
                if (t.word == "*" || destinations().contains(t.word)) {
                    m_stack.back().hidden = true;
                    // A star sets the destination to "*" only when none is inherited, so an
                    // unlisted starred group such as "{\*\foo ...}" is hidden with destination
                    // "*".
                    if (t.word != "*" || m_stack.back().destination.isEmpty())
                        m_stack.back().destination = t.word;
                }
                // "\*\fldinst": the word after the star names the destination.
                m_justOpened = t.word == "*";
            } else {
                m_justOpened = false;
            }
            return current();
        case Token::Text:
            m_justOpened = false;
            return current();
        }
        return current();
    }
    const Group &current() const
    {
        // Returned for tokens outside every group: not hidden, no destination.
        static const Group none;
        return m_stack.empty() ? none : m_stack.back();
    }
    int depth() const { return int(m_stack.size()); }

private:
    std::vector<Group> m_stack;
    bool m_justOpened = false;
};

} // namespace

// Scans byte by byte, emitting a token for each brace, each line end, each control word or symbol,
// and each stretch of text. On failure the token list is emptied, so a failed parse never leaves a
// partial document behind.
bool Document::parse(const QByteArray &rtf, QString *error)
{
    m_tokens.clear();
    auto fail = [&](const QString &why) {
        m_tokens.clear();
        if (error)
            *error = why;
        return false;
    };
    const int n = rtf.size();
    int pos = 0;
    while (pos < n && (rtf[pos] == ' ' || rtf[pos] == '\r' || rtf[pos] == '\n' || rtf[pos] == '\t'))
        ++pos;
    // Leading blanks and line ends are allowed before "{\rtf"; anything else makes the parse fail.
    if (!rtf.mid(pos, 5).startsWith("{\\rtf"))
        return fail(QStringLiteral("não é um documento RTF"));
    int depth = 0;
    int uc = 1;  // characters of the fallback after a Unicode escape
    while (pos < n) {
        const char c = rtf[pos];
        if (c == '{' || c == '}') {
            Token t;
            t.kind = c == '{' ? Token::GroupOpen : Token::GroupClose;
            t.raw = QByteArray(1, c);
            m_tokens.push_back(t);
            depth += c == '{' ? 1 : -1;
            ++pos;
            if (depth < 0)
                return fail(QStringLiteral("chave '}' sem a '{' correspondente"));
            // The closing brace of the outermost group ends the parse, so bytes after it are
            // neither tokenised nor written back by toRtf.
            if (depth == 0 && c == '}')
                break;  // whatever follows the document is not part of it
            continue;
        }
        // A run of line ends becomes one Control token with an empty word, so toRtf writes it back
        // unchanged while plainText and paragraphs ignore it.
        if (c == '\r' || c == '\n') {
            // Line ends of the file are not text; kept so the file reads the same.
            int e = pos;
            while (e < n && (rtf[e] == '\r' || rtf[e] == '\n'))
                ++e;
            Token t;
            t.kind = Token::Control;
            t.raw = rtf.mid(pos, e - pos);
            m_tokens.push_back(t);
            pos = e;
            continue;
        }
        if (c != '\\') {
            int e = pos;
            while (e < n && rtf[e] != '\\' && rtf[e] != '{' && rtf[e] != '}' && rtf[e] != '\r' && rtf[e] != '\n')
                ++e;
            // Plain bytes are decoded with db::decodeCp1252 and appended to the current text
            // token.
            appendText(m_tokens, db::decodeCp1252(rtf.mid(pos, e - pos)));
            pos = e;
            continue;
        }
        // A backslash: control word, control symbol or escape.
        if (pos + 1 >= n)
            return fail(QStringLiteral("documento RTF termina no meio de um comando"));
        const char d = rtf[pos + 1];
        if (isLetter(d)) {
            int e = pos + 1;
            // A control word takes at most about 32 letters; any letters after that start the next
            // token.
            while (e < n && isLetter(rtf[e]) && e - pos <= 32)
                ++e;
            Token t;
            t.kind = Token::Control;
            t.word = rtf.mid(pos + 1, e - pos - 1);
            int p = e;
            // The parameter is an optional '-' followed by up to ten digits. When toInt rejects
            // it, for example a lone "-", hasParam is false and the '-' is left to be read as
            // text.
            if (p < n && (rtf[p] == '-' || isDigit(rtf[p]))) {
                int q = p + 1;
                while (q < n && isDigit(rtf[q]) && q - p < 11)
                    ++q;
                bool ok = false;
                t.param = rtf.mid(p, q - p).toInt(&ok);
                t.hasParam = ok;
                if (ok)
                    e = q;
            }
            // One blank after the word is its delimiter and belongs to raw, not to the text that
            // follows.
            if (e < n && rtf[e] == ' ')
                ++e;
            t.raw = rtf.mid(pos, e - pos);
            pos = e;
            if (t.word == "uc" && t.hasParam)
                uc = std::clamp(t.param, 0, 10);
            if (t.word == "u" && t.hasParam) {
                appendText(m_tokens, QString(QChar(char16_t(t.param < 0 ? t.param + 65536 : t.param))));
                // The fallback for readers without Unicode: our writer makes its own.
                for (int k = 0; k < uc && pos < n; ++k) {
                    // A hex escape counts as one fallback character; another control word or a
                    // brace ends the fallback early.
                    if (rtf[pos] == '\\' && pos + 3 < n && rtf[pos + 1] == '\'')
                        pos += 4;
                    else if (rtf[pos] == '\\' || rtf[pos] == '{' || rtf[pos] == '}')
                        break;
                    else
                        ++pos;
                }
                continue;
            }
            m_tokens.push_back(t);
            continue;
        }
        if (d == '\'') {
            bool ok = false;
            const int v = rtf.mid(pos + 2, 2).toInt(&ok, 16);
            // Needs two hex digits, e.g. "\'e9" gives the byte 0xE9, which is then decoded as
            // Windows-1252.
            if (!ok || pos + 3 >= n)
                return fail(QStringLiteral("escape hexadecimal inválido no documento RTF"));
            const char b = char(v);
            appendText(m_tokens, db::decodeCp1252(&b, 1));
            pos += 4;
            continue;
        }
        // Escaped braces and backslashes become literal text, which escape() turns back into the
        // same escapes on writing.
        if (d == '\\' || d == '{' || d == '}') {
            appendText(m_tokens, QString(QLatin1Char(d)));
            pos += 2;
            continue;
        }
        // \~ is a non-breaking space (U+00A0) and \_ a plain hyphen.
        if (d == '~') {
            appendText(m_tokens, QString(QChar(0xA0)));
            pos += 2;
            continue;
        }
        if (d == '_') {
            appendText(m_tokens, QStringLiteral("-"));
            pos += 2;
            continue;
        }
        Token t;
        t.kind = Token::Control;
        t.raw = rtf.mid(pos, 2);
        // A backslash before a line end is a paragraph mark.
        t.word = (d == '\n' || d == '\r') ? QByteArray("par") : QByteArray(1, d);
        m_tokens.push_back(t);
        pos += 2;
    }
    if (depth != 0)
        return fail(QStringLiteral("chaves do documento RTF não se fecham"));
    return true;
}

// Turns text into RTF body bytes: ASCII printable characters pass through, '\n' becomes \line and
// '\t' becomes \tab. Other characters below 0x20 are dropped.
QByteArray escape(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (u < 0x20) {
            // Other control characters do not print.
        } else {
            bool lossless = false;
            const QByteArray b = db::encodeCp1252(QString(ch), &lossless);
            if (lossless && b.size() == 1) {
                out += "\\'";
                out += QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
            } else {
                // In a group of its own, so a document's \uc0 cannot show the fallback.
                out += "{\\uc1\\u" + QByteArray::number(qint16(u)) + "?}";
            }
        }
    }
    return out;
}

// Writes each non-text token's raw bytes and escapes the text between them; the result can differ
// from the input only where text was decoded or replaced.
QByteArray Document::toRtf() const
{
    QByteArray out;
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        const Token &t = m_tokens[i];
        if (t.kind != Token::Text) {
            out += t.raw;
            // A control word read without its blank keeps its end when the
            // text after it has changed.
            const bool palavra = t.kind == Token::Control && !t.word.isEmpty() && isLetter(t.word[0]);
            // Without this blank, a word read before a non-letter such as "\par\'e9" would run
            // into a replacement that starts with a letter, e.g. "\par" followed by "abc" would
            // read as "\parabc".
            if (palavra && !t.raw.endsWith(' ') && i + 1 < m_tokens.size() && m_tokens[i + 1].kind == Token::Text)
                out += ' ';
            continue;
        }
        out += escape(t.text);
    }
    return out;
}

// Maps each visible character to its token and index inside that token's text; text tokens in
// hidden groups contribute nothing.
std::vector<Document::Pos> Document::visible() const
{
    std::vector<Pos> out;
    Walker w;
    for (int i = 0; i < int(m_tokens.size()); ++i) {
        const Token &t = m_tokens[i];
        const Walker::Group &g = w.step(t);
        if (t.kind == Token::Text && !g.hidden)
            for (int k = 0; k < t.text.size(); ++k)
                out.push_back({i, k});
    }
    return out;
}

QString Document::plainText() const
{
    QString s;
    for (const Pos &p : visible())
        s += m_tokens[size_t(p.token)].text[p.index];
    return s;
}

// An empty key replaces nothing and returns 0.
int Document::replace(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return 0;
    const std::vector<Pos> pos = visible();
    QString s;
    s.reserve(int(pos.size()));
    for (const Pos &p : pos)
        s += m_tokens[size_t(p.token)].text[p.index];
    std::vector<int> found;
    // Searches resume after the whole key, so occurrences never overlap: in "aaaa", the key "aa"
    // is found at 0 and 2 only.
    for (int at = s.indexOf(key); at >= 0; at = s.indexOf(key, at + key.size()))
        found.push_back(at);
    // From the last occurrence back, so the positions before it stay true.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const int start = *it;
        // Characters of the key per token, removed from the last token back.
        for (int k = key.size() - 1; k >= 0; --k) {
            // Removing from the last character back keeps the index of each earlier character
            // still valid when several key characters share one token.
            const Pos &p = pos[size_t(start + k)];
            m_tokens[size_t(p.token)].text.remove(p.index, 1);
        }
        const Pos &first = pos[size_t(start)];
        // The value goes into the token of the key's first character, so it takes that token's
        // formatting. Any later token that held the rest of the key may be left with empty text.
        m_tokens[size_t(first.token)].text.insert(first.index, value);
    }
    return int(found.size());
}

// Placeholders are listed once each, in the order they first appear in plainText().
QStringList Document::placeholders() const
{
    static const QRegularExpression re(QStringLiteral("<[A-Z0-9_]+>"));
    QStringList out;
    for (auto it = re.globalMatch(plainText()); it.hasNext();) {
        const QString m = it.next().captured();
        if (!out.contains(m))
            out << m;
    }
    return out;
}

// Replays the tokens with a formatting stack that follows the brace nesting, reading font names
// from the font table and collecting runs until a paragraph mark.
std::vector<Paragraph> Document::paragraphs() const
{
    struct State
    {
        bool bold = false, italic = false, underline = false;
        double pointSize = 12;
        int font = 0;
        int alignment = Qt::AlignLeft;
    };
    // Font numbers mapped to names; a run whose number is not in the table gets an empty family.
    QHash<int, QString> fonts;
    int defaultFont = 0;
    // Starts with one entry, and a closing brace never pops the last one, so stack.back() is
    // always valid even with unbalanced groups.
    std::vector<State> stack{State()};
    std::vector<Paragraph> out;
    Paragraph cur;
    int fontEntry = -1;
    auto add = [&](const QString &text) {
        const State &s = stack.back();
        const QString family = fonts.value(s.font);
        // A run extends the previous one when every attribute matches, so "\b a\b0\b b" yields one
        // bold run "ab".
        if (!cur.runs.empty()) {
            Run &r = cur.runs.back();
            if (r.bold == s.bold && r.italic == s.italic && r.underline == s.underline && r.pointSize == s.pointSize &&
                r.family == family) {
                r.text += text;
                return;
            }
        }
        Run r;
        r.text = text;
        r.family = family;
        r.pointSize = s.pointSize;
        r.bold = s.bold;
        r.italic = s.italic;
        r.underline = s.underline;
        cur.runs.push_back(r);
    };
    auto endParagraph = [&] {
        cur.alignment = stack.back().alignment;
        out.push_back(cur);
        cur = Paragraph();
    };
    Walker w;
    for (const Token &t : m_tokens) {
        const Walker::Group &g = w.step(t);
        if (t.kind == Token::GroupOpen) {
            stack.push_back(stack.back());
            continue;
        }
        if (t.kind == Token::GroupClose) {
            if (stack.size() > 1)
                stack.pop_back();
            continue;
        }
        // Checked before the hidden test, because the font table is itself a hidden destination.
        // Groups nested inside it, such as "{\f1{\*\panose ...}Arial;}", inherit its destination.
        if (g.destination == "fonttbl") {
            // "{\f0\fswiss Arial;}": the number, then the name up to ';'.
            if (t.kind == Token::Control && t.word == "f" && t.hasParam) {
                fontEntry = t.param;
                // A font number read again starts its name afresh; text is gathered until ';',
                // then trimmed.
                fonts.remove(fontEntry);
            } else if (t.kind == Token::Text && fontEntry >= 0) {
                QString name = fonts.value(fontEntry) + t.text;
                const int semi = name.indexOf(QLatin1Char(';'));
                if (semi >= 0) {
                    name = name.left(semi);
                    fonts.insert(fontEntry, name.trimmed());
                    fontEntry = -1;
                } else {
                    fonts.insert(fontEntry, name);
                }
            }
            continue;
        }
        if (g.hidden)
            continue;
        if (t.kind == Token::Text) {
            add(t.text);
            continue;
        }
        State &s = stack.back();
        const QByteArray &c = t.word;
        // "\b" and "\b1" turn bold on and "\b0" turns it off; \fs is in half-points, so \fs24
        // gives 12 pt.
        const bool on = !t.hasParam || t.param != 0;
        if (c == "par" || c == "page" || c == "sect")
            endParagraph();
        else if (c == "line")
            add(QStringLiteral("\n"));
        else if (c == "tab")
            add(QStringLiteral("    "));
        else if (c == "b")
            s.bold = on;
        else if (c == "i")
            s.italic = on;
        else if (c == "ul")
            s.underline = on;
        else if (c == "ulnone")
            s.underline = false;
        else if (c == "fs" && t.hasParam && t.param > 0)
            s.pointSize = t.param / 2.0;
        else if (c == "f" && t.hasParam)
            s.font = t.param;
        else if (c == "deff" && t.hasParam)
            defaultFont = s.font = t.param;
        else if (c == "plain") {
            // \plain resets character formatting only, not paragraph alignment; \pard resets
            // alignment only.
            s.bold = s.italic = s.underline = false;
            s.pointSize = 12;
            s.font = defaultFont;
        } else if (c == "pard")
            s.alignment = Qt::AlignLeft;
        else if (c == "qc")
            s.alignment = Qt::AlignHCenter;
        else if (c == "qr")
            s.alignment = Qt::AlignRight;
        else if (c == "qj")
            s.alignment = Qt::AlignJustify;
        else if (c == "ql")
            s.alignment = Qt::AlignLeft;
    }
    // A paragraph without runs after the last mark is dropped, while empty paragraphs between
    // marks are kept as blank lines.
    if (!cur.runs.empty())
        endParagraph();
    return out;
}

// Collects the pieces of one line, each a word with its trailing blanks and its measured width,
// then emits the line through flush and moves y down. Once a line does not fit the box's height,
// nothing more is drawn.
double addToBand(report::Band &band, const QRectF &box, const std::vector<Paragraph> &paragraphs)
{
    struct Piece
    {
        QString text;
        report::Font font;
        double width;
    };
    auto fontOf = [](const Run &r) {
        report::Font f;
        f.family = r.family.isEmpty() ? QStringLiteral("Times New Roman") : r.family;
        f.pointSize = r.pointSize;
        f.bold = r.bold;
        f.italic = r.italic;
        f.underline = r.underline;
        return f;
    };
    auto width = [](const QString &t, const report::Font &f) { return report::textSize(t, f).width(); };
    double y = 0;
    bool full = false;
    std::vector<Piece> line;
    double x = 0;
    // Once full is set, every later flush returns at once, so the remaining words are measured but
    // never drawn.
    auto flush = [&](int alignment, const report::Font &emptyFont) {
        if (full)
            return;
        double h = 0;
        for (const Piece &p : line)
            h = std::max(h, report::lineHeight(p.font));
        // An empty line, from a blank paragraph or from two '\n' in a row, still takes the height
        // of the given font.
        if (line.empty())
            h = report::lineHeight(emptyFont);
        // The 0.01 px tolerance keeps rounding in line heights from dropping a line that fits
        // exactly.
        if (y + h > box.height() + 0.01) {
            full = true;
            return;
        }
        // Trailing blanks take no room in the alignment.
        double used = x;
        // Width of the line without the blanks that end its last piece, e.g. "ab " counts as "ab".
        if (!line.empty()) {
            QString last = line.back().text;
            while (last.endsWith(QLatin1Char(' ')))
                last.chop(1);
            used = x - line.back().width + width(last, line.back().font);
        }
        // With a box 200 wide and 120 used, centring gives dx 40 and right alignment 80. Justified
        // and left-aligned lines both start at the box's left edge.
        double dx = 0;
        if (alignment == Qt::AlignHCenter)
            dx = (box.width() - used) / 2;
        else if (alignment == Qt::AlignRight)
            dx = box.width() - used;
        double px = 0;
        for (size_t i = 0; i < line.size();) {
            // Neighbouring pieces in one font print as one text.
            QString text = line[i].text;
            double w = line[i].width;
            size_t j = i + 1;
            // Pieces with equal fonts are drawn as one text item; the item's width gets 1 px
            // extra.
            while (j < line.size() && line[j].font == line[i].font) {
                text += line[j].text;
                w += line[j].width;
                ++j;
            }
            band.addText(QRectF(box.left() + dx + px, box.top() + y, w + 1, h), text, line[i].font);
            px += w;
            i = j;
        }
        y += h;
        line.clear();
        x = 0;
    };
    for (const Paragraph &para : paragraphs) {
        // The font that an empty paragraph's blank line is measured with, replaced by each run's
        // font.
        report::Font last;
        last.family = QStringLiteral("Times New Roman");
        last.pointSize = 12;
        for (const Run &r : para.runs) {
            const report::Font f = fontOf(r);
            last = f;
            // Words with the blanks after them; '\n' breaks the line.
            const QStringList parts = r.text.split(QLatin1Char('\n'));
            for (int pi = 0; pi < parts.size(); ++pi) {
                // Each '\n' inside a run ends the current line with the paragraph's alignment.
                if (pi > 0)
                    flush(para.alignment, f);
                // Every match is a word with the blanks after it; the empty match at the end of
                // the string is skipped below.
                static const QRegularExpression word(QStringLiteral("\\S*\\s*"));
                for (auto it = word.globalMatch(parts[pi]); it.hasNext();) {
                    const QString wtext = it.next().captured();
                    if (wtext.isEmpty())
                        continue;
                    const QString bare = wtext.trimmed();
                    // Blanks alone are dropped at the start of a line, so a wrapped line never
                    // starts with a blank.
                    if (bare.isEmpty() && x == 0)
                        continue;  // blanks never open a line
                    const double ww = width(wtext, f);
                    // Only the word without its trailing blanks must fit, so a word that ends
                    // exactly at the right edge stays on the line.
                    if (x > 0 && x + width(bare, f) > box.width())
                        flush(para.alignment, f);
                    // A word fits on a fresh line; otherwise it is cut into pieces character by
                    // character.
                    if (width(bare, f) <= box.width()) {
                        line.push_back({wtext, f, ww});
                        x += ww;
                        continue;
                    }
                    // Wider than the box on its own: as many characters as fit per line.
                    QString rest = wtext;
                    while (!rest.isEmpty()) {
                        int k = 1;
                        // At least one character is taken even when none fits, so the loop always
                        // advances.
                        while (k < rest.size() && x + width(rest.left(k + 1), f) <= box.width())
                            ++k;
                        const double wk = width(rest.left(k), f);
                        line.push_back({rest.left(k), f, wk});
                        x += wk;
                        rest = rest.mid(k);
                        // When only blanks are left, they are dropped rather than opening a new
                        // line.
                        if (!rest.trimmed().isEmpty())
                            flush(para.alignment, f);
                        else
                            rest.clear();
                    }
                }
            }
        }
        // Ends the paragraph's last line; an empty paragraph gives one blank line in the height of
        // the last font set.
        flush(para.alignment, last);
        if (full)
            break;
    }
    return y;
}

} // namespace rtf
