#pragma once
// The edit for Brazilian taxpayer numbers: the CPF of a person (11 digits) and
// the CNPJ of a company (14 digits, "CGC" in the control's vocabulary). It
// checks the two modulo-11 check digits when the user leaves the field and
// when the program sets its text.
#include "platform/ui/maskedit.h"
#include <QFlags>
#include <QString>
#include <exception>
#include <functional>

// An invalid number refused by a TCheckDocEdit. It is never thrown through
// the event loop: the edit hands it to its OnInvalidError handler, or shows
// its message when there is none.
class EInvalidCPFCGC : public std::exception
{
public:
    explicit EInvalidCPFCGC(const QString &message) : m_message(message), m_bytes(message.toUtf8()) {}
    QString message() const { return m_message; }
    const char *what() const noexcept override { return m_bytes.constData(); }

private:
    QString m_message;
    QByteArray m_bytes;
};

enum TCheckDocMode { moCPF = 0, moCGC = 1, moAutoDetect = 2 };

enum TCheckDocOption {
    opAllowBlankValue = 1,   // a value that reads as blank after the check is accepted
    opAllowInvalidExit = 2,  // an invalid number neither keeps the focus nor reports
    opMaskSave = 4,          // the mask's literals stay in the text
    opUseMask = 8            // the control has an edit mask
};
Q_DECLARE_FLAGS(TCheckDocOptions, TCheckDocOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCheckDocOptions)

class TCustomCheckDocEdit : public ui::MaskEdit
{
    Q_OBJECT
public:
    // Kinds of number for CheckCPFCGC.
    enum { KindCPF = 0, KindCGC = 1 };

    explicit TCustomCheckDocEdit(QWidget *parent = nullptr);

    TCheckDocMode Mode() const { return m_mode; }
    void setMode(TCheckDocMode mode);
    TCheckDocOptions Options() const { return m_options; }
    void setOptions(TCheckDocOptions options);
    QChar DefaultBlank() const { return m_defaultBlank; }
    void setDefaultBlank(QChar blank);
    QString InvalidCPFMessage() const { return m_invalidCPFMessage; }
    void setInvalidCPFMessage(const QString &m) { m_invalidCPFMessage = m; }
    QString InvalidCGCMessage() const { return m_invalidCGCMessage; }
    void setInvalidCGCMessage(const QString &m) { m_invalidCGCMessage = m; }
    // The mask UpdateEditMask computed ("" for none).
    QString ComputedEditMask() const { return m_computedMask; }

    // After a check that passed (or a blank value that was accepted).
    std::function<void(QObject *Sender)> OnRightCheck;
    // After a check that failed and was not accepted as blank.
    std::function<void(QObject *Sender)> OnInvalidCheck;
    // Receives the refusal of an invalid number (with the options cleared that
    // allow it). Unset: the message is shown as an error box.
    std::function<void(const EInvalidCPFCGC &)> OnInvalidError;

    // Checks `text` as a CPF (kind 0) or CNPJ (kind 1). Result: the number in
    // its format when valid; the bare digits when the check digits are wrong;
    // empty when the text is not 11 (14) digits after removing points,
    // dashes, slashes and spaces.
    static bool CheckCPFCGC(const QString &text, int kind, QString &result);
    // In moAutoDetect: a CPF, else a CNPJ; the result text is the last
    // attempt's.
    static bool DetectCPFCGC(const QString &text, TCheckDocMode mode, int &kind, QString &result);

    // The check run on exit and when the program sets the text; true when it
    // passed or the value was accepted as blank.
    bool ValidateText();

    // Program-set text: checked at once (never while the user types).
    void setText(const QString &text) override;

    // True after the user typed in the field, until the program sets it.
    bool userEdited() const { return m_userEdited; }

signals:
    void rightCheck();
    void invalidCheck();

protected:
    // Computes the edit mask into ComputedEditMask().
    virtual void UpdateEditMask();
    void focusOutEvent(QFocusEvent *event) override;

    bool runCheck(bool onExit);

    TCheckDocMode m_mode = moCPF;
    TCheckDocOptions m_options = TCheckDocOptions(opAllowBlankValue | opAllowInvalidExit | opMaskSave | opUseMask);
    QChar m_defaultBlank = QLatin1Char('_');
    QString m_invalidCPFMessage;
    QString m_invalidCGCMessage;
    QString m_computedMask;
    bool m_userEdited = false;
    bool m_checking = false;
};

class TCheckDocEdit : public TCustomCheckDocEdit
{
    Q_OBJECT
public:
    explicit TCheckDocEdit(QWidget *parent = nullptr);

protected:
    // The computed mask becomes the control's edit mask.
    void UpdateEditMask() override;
};
