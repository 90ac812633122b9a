/*
 * Keeps the program's Portuguese captions, button texts and resource texts in one process-wide
 * table, and shows message boxes built from them. Messages::show adds one button per bit of the
 * buttons mask, in the order of kButtons, and maps the clicked button back to a ModalResult; when
 * a responder is set, it answers instead and no box is shown. installPortugueseTranslations sets
 * the Brazilian Portuguese locale, loads the toolkit's translation file when it is found, and
 * installs KeyNameTranslator and a FontDialogStyles filter once per process, while chooseFont
 * hooks its own dialog directly. Font style words come from the resource texts, so setting those
 * ids changes both the listed style names and how the toolkit reads them back.
 */
#include "platform/ui/messages.h"
#include "platform/ui/errorsink.h"
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QStringListModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace ui {

namespace {
// Created on first use; an empty function means no responder is set.
Messages::Responder &responderSlot()
{
    static Messages::Responder r;
    return r;
}

struct ButtonDef { MsgButton button; ModalResult result; QMessageBox::ButtonRole role; };
// This table's order is the order buttons are added to a box. Help maps to ModalResult::None, and
// Abort shares the reject role with Cancel.
const ButtonDef kButtons[] = {
    {BtnYes, ModalResult::Yes, QMessageBox::YesRole},
    {BtnNo, ModalResult::No, QMessageBox::NoRole},
    {BtnOk, ModalResult::Ok, QMessageBox::AcceptRole},
    {BtnCancel, ModalResult::Cancel, QMessageBox::RejectRole},
    {BtnAbort, ModalResult::Abort, QMessageBox::RejectRole},
    {BtnRetry, ModalResult::Retry, QMessageBox::AcceptRole},
    {BtnIgnore, ModalResult::Ignore, QMessageBox::AcceptRole},
    {BtnAll, ModalResult::All, QMessageBox::AcceptRole},
    {BtnNoToAll, ModalResult::NoToAll, QMessageBox::NoRole},
    {BtnYesToAll, ModalResult::YesToAll, QMessageBox::YesRole},
    {BtnHelp, ModalResult::None, QMessageBox::HelpRole},
};

// The rewritable texts, with the program's Portuguese wording from the start.
struct Texts
{
    // Keyed by MsgType as int; Custom has no entry here, because caption() answers it with the
    // application name.
    QHash<int, QString> captions{
        {int(MsgType::Warning), QStringLiteral("Atenção")},
        {int(MsgType::Error), QStringLiteral("Erro")},
        {int(MsgType::Information), QStringLiteral("Informação")},
        {int(MsgType::Confirmation), QStringLiteral("Confirme")},
    };
    // Keyed by the MsgButton bit values, the same bits show() tests in the buttons mask.
    QHash<int, QString> buttons{
        {BtnYes, QStringLiteral("&Sim")},
        {BtnNo, QStringLiteral("&Não")},
        {BtnOk, QStringLiteral("OK")},
        {BtnCancel, QStringLiteral("Cancela")},
        {BtnAbort, QStringLiteral("&Abortar")},
        {BtnRetry, QStringLiteral("&Repetir")},
        {BtnIgnore, QStringLiteral("&Ignorar")},
        {BtnAll, QStringLiteral("&Todos")},
        {BtnNoToAll, QStringLiteral("N&ão para todos")},
        {BtnYesToAll, QStringLiteral("S&im para todos")},
        {BtnHelp, QStringLiteral("&Ajuda")},
    };
    QHash<int, QString> stock{
        {int(StockButton::Ok), QStringLiteral("OK")},
        {int(StockButton::Cancel), QStringLiteral("Cancelar")},
        {int(StockButton::Yes), QStringLiteral("&Sim")},
        {int(StockButton::No), QStringLiteral("&Não")},
        {int(StockButton::Help), QStringLiteral("&Ajuda")},
        {int(StockButton::Close), QStringLiteral("&Fechar")},
        {int(StockButton::Ignore), QStringLiteral("&Ignorar")},
        {int(StockButton::Retry), QStringLiteral("&Repetir")},
        {int(StockButton::Abort), QStringLiteral("&Abortar")},
        {int(StockButton::All), QStringLiteral("&Todos")},
    };
    // Empty until setResourceText is called; an absent id reads as an empty string, which
    // fontStyleWord treats as unset.
    QHash<QString, QString> resources;
};

// One instance shared by every caller, so a setter changes what every later box and lookup reads.
Texts &texts()
{
    static Texts t;
    return t;
}

// The names of font styles, as the program words them (the stored texts of
// the font styles, set with the dialogs' other texts).
QString fontStyleWord(const char *id, const char *fallback)
{
    const QString own = texts().resources.value(QString::fromLatin1(id));
    // An id set to an empty text counts as unset and falls back to the built-in word.
    return own.isEmpty() ? QString::fromUtf8(fallback) : own;
}

QString boldWord() { return fontStyleWord("SBoldFont", "Negrito"); }
QString italicWord() { return fontStyleWord("SItalicFont", "Itálico"); }
QString regularWord() { return fontStyleWord("SRegularFont", "Normal"); }

// A style name of a font file ("Regular", "Bold Italic", "Oblique") in
// Portuguese; words the program has no name for stay as they are.
QString portugueseStyle(const QString &style)
{
    // The two-word bold italic names are matched whole first, so a single stored text can replace
    // the pair. Any other name is mapped word by word: "SemiBold Italic" gives "SemiBold Itálico"
    // with the default words.
    const QString s = style.trimmed();
    if (s.compare(QLatin1String("Bold Italic"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("Bold Oblique"), Qt::CaseInsensitive) == 0) {
        const QString own = texts().resources.value(QStringLiteral("SBoldItalicFont"));
        return own.isEmpty() ? boldWord() + QLatin1Char(' ') + italicWord() : own;
    }
    // Empty parts are skipped, so runs of spaces come back as single spaces after the join.
    QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &w : words) {
        const QString l = w.toLower();
        if (l == QLatin1String("regular") || l == QLatin1String("normal") || l == QLatin1String("book") ||
            l == QLatin1String("roman"))
            w = regularWord();
        else if (l == QLatin1String("bold"))
            w = boldWord();
        else if (l == QLatin1String("italic") || l == QLatin1String("oblique"))
            w = italicWord();
    }
    return words.join(QLatin1Char(' '));
}

// The toolkit's font dialog lists the style names of the font files, which
// no translation file covers: its style list is reworded each time it is
// filled. The toolkit reads a chosen style back through the words below
// (the translator's "QFontDatabase" context), so "Negrito Itálico" still
// chooses the bold italic face.
class FontDialogStyles : public QObject
{
public:
    using QObject::QObject;

    // Installed on the application, it sees events of every object and acts only when a
    // QFontDialog is shown; returning false lets the event go on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFontDialog *>(watched))
                hook(dialog);
        return false;
    }

    static void hook(QFontDialog *dialog)
    {
        // A dynamic property marks a dialog as hooked, so a later Show, or the filter after
        // chooseFont's own call, does not connect twice. It is set only once the style list is
        // found, so a dialog without one is tried again on its next Show.
        const char *const kHooked = "SalvoraPortugueseStyles";
        if (dialog->property(kHooked).toBool())
            return;
        const QList<QListView *> lists = dialog->findChildren<QListView *>();
        if (lists.isEmpty())
            return;
        // The family list comes first; the style list is the one that holds
        // that family's styles.
        const QString family = lists.first()->currentIndex().data().toString();
        const QStringList styles = QFontDatabase::styles(family);
        for (QListView *list : lists) {
            auto *model = qobject_cast<QStringListModel *>(list->model());
            // Passed over: a view whose model is not a QStringListModel, the family list, and any
            // list whose strings differ from the family's styles.
            if (!model || list == lists.first() || model->stringList() != styles)
                continue;
            dialog->setProperty(kHooked, true);
            // The connection below uses the list as its context object, so it ends when the list
            // is destroyed; the QPointer makes the lambda return once the view is gone.
            QPointer<QListView> view = list;
            auto reword = [view, model] {
                // setStringList resets the model, which emits modelReset and would run this lambda
                // again; busy stops that second pass. Being static, it is shared by every hooked
                // dialog.
                static bool busy = false;
                if (busy || !view)
                    return;
                const QStringList now = model->stringList();
                QStringList worded;
                for (const QString &s : now)
                    worded << portugueseStyle(s);
                // A list already in Portuguese is left as it is, so no reset is made.
                if (worded == now)
                    return;
                busy = true;
                // The row is read before the reset, because setStringList drops the current index.
                const int row = view->currentIndex().row();
                model->setStringList(worded);
                // Chosen again, so the dialog takes the reworded name.
                if (row >= 0)
                    view->setCurrentIndex(model->index(row));
                busy = false;
            };
            QObject::connect(model, &QAbstractItemModel::modelReset, list, ui::guarded(reword));
            // Run once now, because the list is already filled when the dialog is hooked.
            reword();
            return;
        }
    }
};

// Key names in shortcut texts keep the short wording the program always
// showed, whatever the toolkit's Portuguese file says; and the kinds of
// entry the file dialogs list, which that file leaves in English.
class KeyNameTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // An empty result lets the next translator answer; since this one is installed last, it is
    // asked before the toolkit's file.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            static const QHash<QString, QString> kinds{
                {QStringLiteral("Folder"), QStringLiteral("Pasta")},
                {QStringLiteral("File Folder"), QStringLiteral("Pasta de Arquivos")},
                {QStringLiteral("Drive"), QStringLiteral("Unidade")},
                {QStringLiteral("File"), QStringLiteral("Arquivo")},
                {QStringLiteral("Shortcut"), QStringLiteral("Atalho")},
                {QStringLiteral("Alias"), QStringLiteral("Atalho")},
            };
            // Kinds not in the table return empty and fall through to the other translators.
            return kinds.value(QString::fromLatin1(sourceText));
        }
        // These are the same configurable words used to reword the dialog's style list, so a
        // chosen Portuguese name resolves back to its face.
        if (qstrcmp(context, "QFontDatabase") == 0) {
            if (qstrcmp(sourceText, "Bold") == 0)
                return boldWord();
            if (qstrcmp(sourceText, "Italic") == 0 || qstrcmp(sourceText, "Oblique") == 0)
                return italicWord();
            if (qstrcmp(sourceText, "Normal") == 0 || qstrcmp(sourceText, "Regular") == 0)
                return regularWord();
            return QString();
        }
        if (qstrcmp(context, "QShortcut") != 0)
            return QString();
        // Keyed by the English names the toolkit asks to translate: "PgDown" shows as "PgDn".
        static const QHash<QString, QString> names{
            {QStringLiteral("Backspace"), QStringLiteral("BkSp")}, {QStringLiteral("Tab"), QStringLiteral("Tab")},
            {QStringLiteral("Esc"), QStringLiteral("Esc")},        {QStringLiteral("Return"), QStringLiteral("Enter")},
            {QStringLiteral("Enter"), QStringLiteral("Enter")},    {QStringLiteral("Space"), QStringLiteral("Space")},
            {QStringLiteral("PgUp"), QStringLiteral("PgUp")},      {QStringLiteral("PgDown"), QStringLiteral("PgDn")},
            {QStringLiteral("End"), QStringLiteral("End")},        {QStringLiteral("Home"), QStringLiteral("Home")},
            {QStringLiteral("Left"), QStringLiteral("Left")},      {QStringLiteral("Up"), QStringLiteral("Up")},
            {QStringLiteral("Right"), QStringLiteral("Right")},    {QStringLiteral("Down"), QStringLiteral("Down")},
            {QStringLiteral("Ins"), QStringLiteral("Ins")},        {QStringLiteral("Del"), QStringLiteral("Del")},
            {QStringLiteral("Shift"), QStringLiteral("Shift")},    {QStringLiteral("Ctrl"), QStringLiteral("Ctrl")},
            {QStringLiteral("Alt"), QStringLiteral("Alt")},
        };
        return names.value(QString::fromLatin1(sourceText));
    }
    // Reports itself non-empty, since it loads no file and a QTranslator with nothing loaded
    // counts as empty.
    bool isEmpty() const override { return false; }
};

} // namespace

QString Messages::caption(MsgType type)
{
    if (type == MsgType::Custom)
        return QApplication::applicationName();
    // A type with no entry gives an empty caption.
    return texts().captions.value(int(type));
}

QString Messages::buttonText(MsgButton button) { return texts().buttons.value(button); }
QString Messages::stockButtonText(StockButton button) { return texts().stock.value(int(button)); }

void Messages::setCaption(MsgType type, const QString &text) { texts().captions.insert(int(type), text); }
void Messages::setButtonText(MsgButton button, const QString &text) { texts().buttons.insert(button, text); }
void Messages::setStockButtonText(StockButton button, const QString &text) { texts().stock.insert(int(button), text); }

QString Messages::resourceText(const QString &id) { return texts().resources.value(id); }
void Messages::setResourceText(const QString &id, const QString &text) { texts().resources.insert(id, text); }

ModalResult Messages::show(const QString &text, MsgType type, int buttons, QWidget *parent)
{
    // The responder gets the text, caption, type and button mask the box would show, and its
    // answer is returned as it is.
    ShownMessage m{text, caption(type), type, buttons};
    if (responderSlot())
        return responderSlot()(m);

    // With no parent given, the active window owns the box; with no active window either, the box
    // has no parent.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(m.caption);
    box.setText(text);
    switch (type) {
    case MsgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgType::Custom: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QPair<QAbstractButton *, ModalResult>> map;
    for (const ButtonDef &d : kButtons) {
        // Bits of the mask that are not in kButtons add nothing.
        if (!(buttons & d.button))
            continue;
        QPushButton *b = box.addButton(buttonText(d.button), d.role);
        map.append({b, d.result});
    }
    box.exec();
    // Ending the box without clicking one of the added buttons leaves clickedButton unmatched, and
    // the result is Cancel.
    for (const auto &p : map)
        if (p.first == box.clickedButton())
            return p.second;
    return ModalResult::Cancel;
}

void Messages::information(const QString &text, QWidget *parent) { show(text, MsgType::Information, BtnOk, parent); }
void Messages::warning(const QString &text, QWidget *parent) { show(text, MsgType::Warning, BtnOk, parent); }
void Messages::error(const QString &text, QWidget *parent) { show(text, MsgType::Error, BtnOk, parent); }

bool Messages::confirm(const QString &text, QWidget *parent)
{
    // Only Yes counts as confirmed; No, or any close that yields Cancel, gives false.
    return show(text, MsgType::Confirmation, BtnYes | BtnNo, parent) == ModalResult::Yes;
}

// Setting an empty responder brings back real message boxes.
void Messages::setResponder(Responder responder) { responderSlot() = std::move(responder); }
bool Messages::hasResponder() { return bool(responderSlot()); }

QFont chooseFont(bool *ok, const QFont &initial, QWidget *parent)
{
    QFontDialog dialog(parent);
    // The toolkit's own dialog is forced, since only its list views can be found and reworded.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Reworded before the font is chosen, so the initial face is found by
    // its Portuguese name.
    FontDialogStyles::hook(&dialog);
    dialog.setCurrentFont(initial);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // ok may be null, and on cancel the initial font is returned.
    if (ok)
        *ok = accepted;
    return accepted ? dialog.selectedFont() : initial;
}

bool installPortugueseTranslations()
{
    auto *app = QCoreApplication::instance();
    // Without an application object nothing is installed and false is returned.
    if (!app)
        return false;
    // Dates, month and day names of the toolkit's calendars and dialogs.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Statics keep a second call from installing anything twice. A toolkit file that failed to
    // load is deleted, so the next call tries it again.
    static QTranslator *qtbase = nullptr;
    static KeyNameTranslator *keys = nullptr;
    // loaded is true when the toolkit file was loaded, now or earlier; the key translator and the
    // font filter are installed either way.
    bool loaded = qtbase != nullptr;
    if (!qtbase) {
        auto *t = new QTranslator(app);
        if (t->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(t);
            qtbase = t;
            loaded = true;
        } else {
            delete t;
        }
    }
    // Installed last, so it is asked first.
    if (!keys) {
        keys = new KeyNameTranslator(app);
        QCoreApplication::installTranslator(keys);
        // The filter is parented to the application, which owns it from here on.
        app->installEventFilter(new FontDialogStyles(app));
    }
    return loaded;
}

} // namespace ui
