#pragma once
#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

enum MsgButton {
    BtnYes = 0x1, BtnNo = 0x2, BtnOk = 0x4, BtnCancel = 0x8, BtnAbort = 0x10, BtnRetry = 0x20,
    BtnIgnore = 0x40, BtnAll = 0x80, BtnNoToAll = 0x100, BtnYesToAll = 0x200, BtnHelp = 0x400
};

enum class ModalResult { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No, All, NoToAll, YesToAll };

// The stock kinds of bitmap buttons, each with its caption.
enum class StockButton { Ok, Cancel, Yes, No, Help, Close, Ignore, Retry, Abort, All };

// What one shown message was: a test reads it back.
struct ShownMessage
{
    QString text;
    QString caption;
    MsgType type = MsgType::Information;
    int buttons = BtnOk;
};

// Every message box and question of the program goes through here, with the
// Portuguese captions and buttons. Tests install a responder that records what
// was shown and answers, so no test ever waits on a dialog.
//
// The captions and button texts are kept as rewritable texts: the utility
// service replaces them once at start-up (through its dictionary), and every
// box shown afterwards uses them.
class Messages
{
public:
    using Responder = std::function<ModalResult(const ShownMessage &)>;

    static ModalResult show(const QString &text, MsgType type, int buttons, QWidget *parent = nullptr);
    static void information(const QString &text, QWidget *parent = nullptr);
    static void warning(const QString &text, QWidget *parent = nullptr);
    static void error(const QString &text, QWidget *parent = nullptr);
    // "&Sim"/"&Não" question; true for yes.
    static bool confirm(const QString &text, QWidget *parent = nullptr);

    static QString caption(MsgType type);
    static QString buttonText(MsgButton button);
    static QString stockButtonText(StockButton button);

    static void setCaption(MsgType type, const QString &text);
    static void setButtonText(MsgButton button, const QString &text);
    static void setStockButtonText(StockButton button, const QString &text);

    // Further stored texts of the toolkit layer, addressed by an identifier
    // (such as "SInvalidNumber" or "SHelpNotAvailable"); empty when never set.
    static QString resourceText(const QString &id);
    static void setResourceText(const QString &id, const QString &text);

    // Replaces the dialogs with `responder` (empty: real dialogs again).
    static void setResponder(Responder responder);
    static bool hasResponder();
};

// Loads the toolkit's own Brazilian Portuguese translations (file, colour,
// font and print dialogs, context menus of edits) and our wording of the key
// names shown in shortcut texts, and makes Brazilian Portuguese the default
// locale of the toolkit's widgets. Call once, after the QApplication exists.
// Returns false when the toolkit's translation file was not found (the key
// names are installed all the same).
bool installPortugueseTranslations();

// The toolkit's font dialog (the program's own, not the desktop's) with its
// style names in Portuguese and the face of `initial` chosen. `ok` tells
// whether the user confirmed; `initial` comes back when he did not.
QFont chooseFont(bool *ok, const QFont &initial, QWidget *parent = nullptr);

} // namespace ui
