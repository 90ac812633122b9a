/*
 * Line edit for Brazilian CPF (11 digits) and CGC (14 digits) numbers that checks both mod-11
 * check digits. setText, leaving the field and ValidateText all go through runCheck, which detects
 * the kind and validates it. The outcome is reported through callbacks and signals, and can
 * reformat the text or queue an error message. UpdateEditMask builds a mask string from the mode
 * and options, and TCheckDocEdit applies it to the field. In automatic mode a value set by the
 * program is treated differently from one the user typed, which m_userEdited tracks.
 */
#include "core/controls/checkdocedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace {

const QString kCpfFormat = QStringLiteral("999\\.999\\.999\\-99;0");
const QString kCgcFormat = QStringLiteral("99\\.999\\.999\\/9999\\-99;0");

int checkDigit(int sum)
{
    // Example: a sum of 100 leaves a remainder of 1, so 11 - 1 = 10 becomes 0, and a sum of 98
    // leaves 10, giving 1.
    const int d = 11 - sum % 11;
    return d > 9 ? 0 : d;
}

} // namespace

TCustomCheckDocEdit::TCustomCheckDocEdit(QWidget *parent) : ui::MaskEdit(parent)
{
    // Qt emits textEdited only for edits made by the user, never for setText, so this flag marks
    // text the user typed.
    connect(this, &QLineEdit::textEdited, this, ui::guarded([this] { m_userEdited = true; }));
    UpdateEditMask();
}

void TCustomCheckDocEdit::setMode(TCheckDocMode mode)
{
    m_mode = mode;
    UpdateEditMask();
}

void TCustomCheckDocEdit::setOptions(TCheckDocOptions options)
{
    m_options = options;
    // Recomputed with the mask on; without it the mask goes away.
    UpdateEditMask();
}

void TCustomCheckDocEdit::setDefaultBlank(QChar blank)
{
    m_defaultBlank = blank;
    // Without opUseMask the mask stays empty, so there is nothing to rebuild.
    if (m_options & opUseMask)
        UpdateEditMask();
}

void TCustomCheckDocEdit::UpdateEditMask()
{
    // Automatic mode builds no mask, because either length must be accepted.
    if (!(m_options & opUseMask) || m_mode == moAutoDetect) {
        m_computedMask.clear();
        return;
    }
    // Example: moCPF with opMaskSave and blank "_" gives "999\.999\.999\-99;1;_".
    m_computedMask = (m_mode == moCPF ? QStringLiteral("999\\.999\\.999\\-99;") : QStringLiteral("99\\.999\\.999\\/9999\\-99;")) +
                     ((m_options & opMaskSave) ? QStringLiteral("1;") : QStringLiteral("0;")) + m_defaultBlank;
}

bool TCustomCheckDocEdit::CheckCPFCGC(const QString &text, int kind, QString &result)
{
    result = text;
    // Dots, dashes, slashes and spaces are removed, so punctuated and bare input are checked the
    // same way.
    result.remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char('/')).remove(QLatin1Char(' '));
    const int length = kind == KindCPF ? 11 : 14;
    bool digits = result.size() == length;
    for (QChar c : result)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digits = false;
    // The result is empty only when the stripped text is not exactly the needed number of digits.
    // A check-digit failure returns false with the bare digits still in result.
    if (!digits) {
        result.clear();
        return false;
    }
    auto d = [&](int position) { return result[position - 1].unicode() - '0'; };  // 1-based
    for (int r = 0; r <= 1; ++r) {
        int s = 0;
        if (kind == KindCPF) {
            // CPF weights count up from 2 at the digit just before the check digit: 10 down to 2
            // over digits 1 to 9 for the first check digit, and 11 down to 2 over digits 1 to 10
            // for the second.
            for (int j = 1; j <= 9 + r; ++j)
                s += d(10 + r - j) * (j + 1);
            if (checkDigit(s) != d(10 + r))
                return false;
        } else {
            // CGC weights: 5,4,3,2 then 9 down to 2 over 12 digits for the first check digit, and
            // 6,5,4,3,2 then 9 down to 2 over 13 digits for the second.
            for (int p = 1; p <= 12 + r; ++p)
                s += d(p) * (p < 5 + r ? 6 + r - p : 14 + r - p);
            if (checkDigit(s) != d(13 + r))
                return false;
        }
    }
    result = ui::MaskEdit::formatMaskText(kind == KindCPF ? kCpfFormat : kCgcFormat, result);
    return true;
}

bool TCustomCheckDocEdit::DetectCPFCGC(const QString &text, TCheckDocMode mode, int &kind, QString &result)
{
    if (mode == moCPF || mode == moCGC) {
        kind = mode == moCPF ? KindCPF : KindCGC;
        return CheckCPFCGC(text, kind, result);
    }
    // When both checks fail, kind stays KindCPF and result is what the CGC attempt left. For
    // example, an 11-digit number with bad check digits ends with an empty result, because the
    // 14-digit length test clears it.
    kind = KindCPF;
    if (CheckCPFCGC(text, KindCPF, result))
        return true;
    if (CheckCPFCGC(text, KindCGC, result)) {
        kind = KindCGC;
        return true;
    }
    return false;
}

void TCustomCheckDocEdit::setText(const QString &text)
{
    // A value set by the program counts as not typed, and it is checked with onExit false.
    m_userEdited = false;
    ui::MaskEdit::setText(text);
    runCheck(false);
}

// Checks the text as if the user were leaving the field, so a failure can also take the focus back
// and report.
bool TCustomCheckDocEdit::ValidateText() { return runCheck(true); }

void TCustomCheckDocEdit::focusOutEvent(QFocusEvent *event)
{
    ui::deliverErrors([&] {
        // A value loaded by the program is not the user's: in automatic mode it
        // is checked (and possibly emptied) only once the user has typed in it.
        if (m_mode != moAutoDetect || m_userEdited)
            runCheck(true);
        ui::MaskEdit::focusOutEvent(event);
    });
}

bool TCustomCheckDocEdit::runCheck(bool onExit)
{
    // Set while the field rewrites its own text, so a check reached during that rewrite passes at
    // once.
    if (m_checking)
        return true;
    const QString current = text();
    int kind = KindCPF;
    QString result;
    const bool ok = DetectCPFCGC(current, m_mode, kind, result);
    // With opAllowBlankValue, any text whose stripped form is not a full string of digits counts
    // as blank.
    const bool blankAccepted = !ok && result.isEmpty() && (m_options & opAllowBlankValue);

    if (ok || blankAccepted) {
        if (m_mode == moAutoDetect) {
            // A stored value the program sets is never emptied: only a valid
            // one is rewritten in its format. What the user typed follows the
            // check (formatted, or emptied when it is no number at all).
            const bool storedNonBlank = !onExit && !ok && !current.trimmed().isEmpty();
            // Example: the program loads "abc" with blank allowed. It is reported invalid and
            // kept, where typed text would be emptied.
            if (storedNonBlank) {
                if (OnInvalidCheck)
                    OnInvalidCheck(this);
                emit invalidCheck();
                return false;
            }
            // The text is rewritten only when it differs, so formatting that is already right is
            // left as it is.
            if (current != result) {
                m_checking = true;
                ui::MaskEdit::setText(result);
                m_checking = false;
            }
        }
        if (OnRightCheck)
            OnRightCheck(this);
        emit rightCheck();
        return true;
    }

    if (OnInvalidCheck)
        OnInvalidCheck(this);
    emit invalidCheck();
    // With opAllowInvalidExit a failure only notifies, and the field is neither selected nor
    // reported.
    if (!(m_options & opAllowInvalidExit)) {
        selectAll();
        // In automatic mode the message follows the raw text's length, with punctuation counted.
        int messageKind = m_mode == moCGC ? KindCGC : KindCPF;
        if (m_mode == moAutoDetect)
            messageKind = current.size() > 11 ? KindCGC : KindCPF;
        const QString message = messageKind == KindCGC ? m_invalidCGCMessage : m_invalidCPFMessage;
        // Taking the focus back and reporting happen once the focus change
        // that got us here is over, never from inside it.
        QPointer<TCustomCheckDocEdit> self(this);
        QTimer::singleShot(0, this, ui::guarded([self, message, onExit] {
            // The QPointer turns into null if the field is destroyed before the timer fires.
            if (!self)
                return;
            // The focus is taken back only for a check caused by leaving the field, and only while
            // the field can still take the focus.
            if (onExit && self->isVisible() && self->isEnabled()) {
                self->setFocus(Qt::OtherFocusReason);
                self->selectAll();
            }
            // An empty message reports nothing. Otherwise the OnInvalidError handler gets the
            // error, or a plain error box is shown.
            if (!message.isEmpty()) {
                const EInvalidCPFCGC error(message);
                if (self->OnInvalidError)
                    self->OnInvalidError(error);
                else
                    ui::Messages::error(error.message(), self);
            }
        }));
    }
    return false;
}

TCheckDocEdit::TCheckDocEdit(QWidget *parent) : TCustomCheckDocEdit(parent)
{
    // The base constructor could run only the base computation, so the computed mask is applied to
    // the field here.
    UpdateEditMask();
}

void TCheckDocEdit::UpdateEditMask()
{
    TCustomCheckDocEdit::UpdateEditMask();
    setEditMask(m_computedMask);
}
