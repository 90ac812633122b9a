#pragma once
#include "platform/report/pagelist.h"
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace report { struct Band; }

// A small RTF reader and writer: enough to fill the placeholders of a
// document written by a word processor and to print its text with its
// character formatting. The document is kept as a list of tokens, so what is
// not understood (tables, pictures, styles) is written back unchanged.
namespace rtf {

struct Token
{
    enum Kind { GroupOpen, GroupClose, Control, Text };
    Kind kind = Text;
    QByteArray raw;   // Control: as read, delimiter included ("\\b0 ", "\\par", "\\'e9")
    QByteArray word;  // Control: the word without its parameter ("b", "par")
    int param = 0;
    bool hasParam = false;
    QString text;     // Text: the characters it stands for
};

// One run of a paragraph, with the formatting it prints with.
struct Run
{
    QString text;     // '\n' where the document breaks the line
    QString family;
    double pointSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct Paragraph
{
    int alignment = Qt::AlignLeft;  // AlignLeft, AlignHCenter, AlignRight, AlignJustify
    std::vector<Run> runs;
};

class Document
{
public:
    // Parses `rtf`; false with `error` set when it is no RTF document (it must
    // open with "{\rtf") or its braces do not balance.
    bool parse(const QByteArray &rtf, QString *error = nullptr);
    QByteArray toRtf() const;

    // The text a reader sees, in order, without the destinations that do not
    // print (font and colour tables, styles, document information...).
    QString plainText() const;
    // Replaces every occurrence of `key` in that text by `value`, also when
    // the key's characters lie in several groups or runs (the value takes the
    // formatting of the key's first character). Returns the occurrences.
    int replace(const QString &key, const QString &value);
    // Texts of the form "<NAME>" (capitals, digits, '_') still in the text.
    QStringList placeholders() const;

    std::vector<Paragraph> paragraphs() const;
    const std::vector<Token> &tokens() const { return m_tokens; }

private:
    // For each visible character: its token and index inside the token's text.
    struct Pos { int token; int index; };
    std::vector<Pos> visible() const;
    std::vector<Token> m_tokens;
};

// `text` escaped for the body of an RTF document: '\', '{' and '}' escaped,
// characters outside ASCII as Windows-1252 escapes or Unicode escapes.
QByteArray escape(const QString &text);

// Lays the paragraphs out into `box` of `band` (px, relative to the band):
// words wrap at the box's width; what does not fit in its height is left out.
// Returns the height used.
double addToBand(report::Band &band, const QRectF &box, const std::vector<Paragraph> &paragraphs);

} // namespace rtf
