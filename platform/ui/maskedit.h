#pragma once
#include <QLineEdit>
#include <QVector>

namespace ui {

// A single-line edit with the forms' edit masks, written as
// "mask;save-literals;blank", e.g. "!(99)9999-9999;1;_", "999.999.999-99;0;_",
// "!99/99/9999;1; ".
//
// Mask characters: 0 digit, 9 digit or blank, # digit, sign or blank,
// L/l letter, A/a letter or digit, C/c any character, > upper case from here,
// < lower case, <> no case change, \ the next character is a literal,
// _ a literal blank, ! unfilled positions lead instead of trail when the text
// is read without literals; every other character is a literal. The second
// field is "0" when the literals are left out of text(), anything else keeps
// them (the default). The third is the character shown at unfilled positions
// ("_" by default).
//
// text() is what the forms store: every position of the mask, literals kept
// (unless the mask says otherwise) and unfilled positions as spaces, so an
// empty "!(99)9999-9999;1;_" reads "(  )    -    " and an empty date mask
// "  /  /    ". Use MaskEdit::text()/setText() (not QLineEdit's, which strip
// the blanks) when reading or writing a masked value.
class MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);
    explicit MaskEdit(const QString &editMask, QWidget *parent = nullptr);

    QString editMask() const { return m_editMask; }
    // An empty mask makes this a plain edit. The current value is kept as far
    // as it fits the new mask.
    void setEditMask(const QString &editMask);
    bool isMasked() const { return !m_positions.isEmpty(); }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blankChar() const { return m_blank; }

    QString text() const;
    // Places `text` into the mask: a value holding the literals at their
    // places is taken position by position, any other value fills the input
    // positions in order (characters that a position does not accept are
    // skipped). Unmasked: the text as given.
    virtual void setText(const QString &text);

    // True when no input position holds a character (unmasked: empty text).
    bool isEmptyMasked() const;
    // What text() gives for an empty edit with this mask.
    QString emptyText() const;

    // `value` laid into `editMask` (its save field says whether `value`
    // holds the literals), with literals; unfilled positions show the mask's
    // blank character. "999\.999\.999\-99;0" and "12345678909" give
    // "123.456.789-09".
    static QString formatMaskText(const QString &editMask, const QString &value);

public slots:
    void clear();

protected:
    struct Position
    {
        bool literal = false;
        QChar ch;          // the literal, or the mask character
        int caseMode = 0;  // 0 none, 1 upper, 2 lower
    };
    struct ParsedMask
    {
        QVector<Position> positions;
        bool leadingBlanks = false;
        bool saveLiterals = true;
        QChar blank = QLatin1Char('_');
        QString qtMask;
    };
    static ParsedMask parseMask(const QString &editMask);
    static bool accepts(const Position &p, QChar c);
    static QChar applyCase(const Position &p, QChar c);
    // The display string (every position, blanks as the blank character)
    // for `value` under `mask`.
    static QString layOut(const ParsedMask &mask, const QString &value);

private:
    QString m_editMask;
    QVector<Position> m_positions;
    bool m_leadingBlanks = false;
    bool m_saveLiterals = true;
    QChar m_blank = QLatin1Char('_');
};

} // namespace ui
