// Validation, confirmation, the password box, focus, clearing and the
// form-wide keyboard.
#include "core/futil/futil_formularios.h"
#include "core/futil/futil_frames.h"
#include "core/futil/hora_texto.h"
#include "platform/crypto/password.h"
#include "platform/ui/screenfit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/buddies.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/props.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/ui/bitbtn.h"
#include "platform/ui/calcedit.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/maskedit.h"
#include "platform/ui/spinedit.h"
#include "platform/ui/typeahead.h"

namespace {

bool isLookup(QObject *o) { return qobject_cast<ui::LookupCombo *>(o) != nullptr; }

// Does nothing for anything that is not a lookup combo.
void clearLookup(QObject *o)
{
    if (auto *l = qobject_cast<ui::LookupCombo *>(o))
        l->clear();
}

QComboBox *comboOf(QObject *o) { return qobject_cast<QComboBox *>(o); }

// The combo's own list, or the list that typing opened in a type-ahead combo.
bool listOpen(QObject *o) { return ui::comboListOpen(comboOf(o)); }

// A date or calculator edit whose pop-up is open.
bool popupOpen(QObject *o)
{
    // Only date and calculator edits have a pop-up here; every other control gives false.
    if (auto *d = qobject_cast<ui::DateEdit *>(o))
        return d->isPopupVisible();
    if (auto *c = qobject_cast<ui::CalcEdit *>(o))
        return c->isPopupVisible();
    return false;
}

// Plain and rich text edits both count as memos; Form_KeyDown leaves Enter to them, so the key
// reaches the memo itself.
bool isMemo(QObject *o) { return qobject_cast<QPlainTextEdit *>(o) || qobject_cast<QTextEdit *>(o); }

// A control is a leaf of the form's tree: its inner widgets are its own business.
bool isControl(QWidget *w)
{
    // Labels, tab bars and progress bars are leaves here too, though Configura_Teclado_Componente
    // later refuses them a key handler.
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
           qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractItemView *>(w) || isMemo(w) ||
           qobject_cast<QTabBar *>(w) || qobject_cast<QLabel *>(w) || qobject_cast<QProgressBar *>(w) ||
           qobject_cast<QAbstractSlider *>(w) || qobject_cast<QCalendarWidget *>(w);
}

// Depth first, in the order of parent->children(): each widget is listed before its own children;
// top-level windows such as owned dialogs are skipped, and a control's inner widgets are never
// entered.
void collect(QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow())
            continue;
        out << w;
        if (!isControl(w))
            collect(w, out);
    }
}

// The tab page that holds `w` directly, and its tab widget.
QTabWidget *tabOfPage(QWidget *page)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is that stack
    // and the stack's parent is the tab widget; any other chain gives nullptr.
    QWidget *stack = page ? page->parentWidget() : nullptr;
    if (!qobject_cast<QStackedWidget *>(stack))
        return nullptr;
    return qobject_cast<QTabWidget *>(stack->parentWidget());
}

} // namespace

// Sends the key events of configured controls to Form_KeyDown.
class TFUtil_Formularios::KeyFilter : public QObject
{
public:
    // The owner holds this filter in m_keys, so the filter never outlives the service it reports
    // to.
    explicit KeyFilter(TFUtil_Formularios *owner) : m_owner(owner) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Releases only update m_pressed for Tecla_Precionada and are never consumed.
        if (event->type() == QEvent::KeyRelease) {
            m_owner->m_pressed.remove(static_cast<QKeyEvent *>(event)->key());
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        // Recorded before anything else, so keys pressed in a combo's popup list also count as
        // held.
        m_owner->m_pressed.insert(ke->key());
        // The popup list of a combo: Enter accepts the row there; a lookup
        // then moves on to the next control.
        if (QObject *combo = watched->property("FUtilComboOfView").value<QObject *>()) {
            if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && isLookup(combo)) {
                // The QPointer makes the deferred call a no-op if the combo is destroyed first;
                // the zero-delay timer lets the popup finish accepting the row before focus moves.
                QPointer<QWidget> target = qobject_cast<QWidget *>(combo);
                QTimer::singleShot(0, ui::guarded([target] {
                    if (target)
                        TFUtil_Formularios::Foca_Proximo(target);
                }));
            }
            // Keys in a popup list never reach Form_KeyDown.
            return false;
        }
        // A shortcut may open a screen: its error goes to the program's
        // handler, and the key counts as taken.
        int key = ke->key();
        // feito stays false when Form_KeyDown did not finish, and the key is then consumed so the
        // control does not act on it too.
        bool feito = false;
        ui::deliverErrors([&] {
            m_owner->Form_KeyDown(watched, key, ke->modifiers());
            feito = true;
        });
        // Example: Enter in a line edit moves the focus and sets key to 0, so the event is eaten;
        // Delete leaves key unchanged, so the edit still deletes text.
        return !feito || key == 0;
    }

private:
    TFUtil_Formularios *m_owner;
};

// One filter is shared by every control and combo view this service configures.
TFUtil_Formularios::TFUtil_Formularios() : m_keys(std::make_unique<KeyFilter>(this)) {}

TFUtil_Formularios::~TFUtil_Formularios() = default;

// ---------------------------------------------------------------- validation

bool TFUtil_Formularios::Alerta(bool Cond, const QString &Msg, ui::MsgType DlgType, QWidget *Control)
{
    // When Cond is false nothing is shown or focused.
    if (!Cond)
        return false;
    // A blank message still moves the focus to Control.
    if (!Msg.trimmed().isEmpty())
        ui::Messages::show(Msg, DlgType, ui::BtnOk, Control ? Control->window() : nullptr);
    if (Control)
        Focus_Component(Control);
    return true;
}

bool TFUtil_Formularios::TryStrToDate(const QString &Texto)
{
    const QString t = Texto.trimmed();
    // The text is trimmed first; day and month may have one or two digits, and the year four or
    // two.
    static const char *formats[] = {"d/M/yyyy", "d/M/yy"};
    for (const char *f : formats)
        if (QDate::fromString(t, QLatin1String(f)).isValid())
            return true;
    return false;
}

bool TFUtil_Formularios::TryStrToTime(const QString &Texto)
{
    return futil::parseTime(Texto, futil::TimeForm::Free).isValid();
}

bool TFUtil_Formularios::TryStrToDateTime(const QString &Texto)
{
    const QString t = Texto.trimmed();
    const int space = t.indexOf(QLatin1Char(' '));
    // Without a space the whole text must be a date; otherwise the text before the first space
    // must be a date and the rest a time.
    if (space < 0)
        return TryStrToDate(t);
    return TryStrToDate(t.left(space)) && TryStrToTime(t.mid(space + 1));
}

bool TFUtil_Formularios::Valida_Data_Hora(bool E_Data, bool E_Hora, bool E_Data_Hora, const QString &Texto,
                                          const QString &Msg, ui::MsgType DlgType, QWidget *Control)
{
    bool valido;
    // A date field is checked by the very reading its form writes: a half
    // typed year ("01/02/20  ") reads as a date leniently but as nothing in
    // the field, and would be stored as no date at all.
    auto *campoData = qobject_cast<ui::DateEdit *>(Control);
    // Only a DateEdit whose shown text is exactly Texto is judged by its own date; any other case
    // parses the text.
    if (E_Data && campoData && campoData->text() == Texto)
        valido = campoData->date().isValid();
    else if (E_Data)
        valido = TryStrToDate(Texto);
    else if (E_Hora)
        valido = TryStrToTime(Texto);
    else if (E_Data_Hora)
        valido = TryStrToDateTime(Texto);
    else
        return true;
    // Returns true, after the message and focus, when the text is invalid.
    return Alerta(!valido, Msg, DlgType, Control);
}

bool TFUtil_Formularios::Confirmar(const QString &Msg, QWidget *Control)
{
    // The question passes through the dictionary first, so it appears in the chosen language; only
    // Yes counts as agreement.
    const bool sim = ui::Messages::show(Get_Dictionary(Msg), ui::MsgType::Confirmation, ui::BtnYes | ui::BtnNo,
                                        Control ? Control->window() : nullptr) == ui::ModalResult::Yes;
    if (!sim && Control)
        Focus_Component(Control);
    return sim;
}

void TFUtil_Formularios::Configura_Caixa_Senha(QLineEdit *Caixa)
{
    if (!Caixa)
        return;
    Caixa->setEchoMode(QLineEdit::Password);
    // No length of the box's own: a box cuts a longer paste in silence, and
    // the password saved would not be the one the user has.
    Caixa->setMaxLength(32767);
}

QString TFUtil_Formularios::Mensagem_Senha_Longa()
{
    return QStringLiteral("A senha deve ter no máximo %1 caracteres.").arg(crypto::MaxPasswordLength);
}

bool TFUtil_Formularios::Senha_Longa(const QString &Senha, QWidget *Caixa)
{
    // The message names the current limit, so it changes with crypto::MaxPasswordLength.
    return Alerta(crypto::passwordTooLong(Senha), Mensagem_Senha_Longa(), ui::MsgType::Information, Caixa);
}

QString TFUtil_Formularios::PasswordInputBox(const QString &Caption, const QString &Prompt)
{
    // The dialog lives on the stack and takes its child widgets with it when the function returns.
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("PasswordInputBox"));
    dlg.setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(&dlg);
    auto *rotulo = new QLabel(Prompt, &dlg);
    rotulo->setObjectName(QStringLiteral("Prompt"));
    rotulo->setWordWrap(true);
    auto *edit = new QLineEdit(&dlg);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setEchoMode(QLineEdit::Password);
    // This box accepts at most 255 characters.
    edit->setMaxLength(255);
    rotulo->setBuddy(edit);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("OK"));
    // Being the default button, OK is clicked by Enter in the edit.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dlg);
    cancel->setObjectName(QStringLiteral("Cancel"));
    auto *botoes = new QDialogButtonBox(&dlg);
    botoes->addButton(ok, QDialogButtonBox::AcceptRole);
    botoes->addButton(cancel, QDialogButtonBox::RejectRole);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dlg, ui::guarded(&dlg, &QDialog::accept));
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, ui::guarded(&dlg, &QDialog::reject));
    layout->addWidget(rotulo);
    layout->addWidget(edit);
    layout->addWidget(botoes);
    // About 180 x 63 dialog units of the form font.
    const QFontMetrics fm(dlg.font());
    // A dialog unit is a quarter of the average character width across and an eighth of the font
    // height down; with width 8 and height 16 this gives 360 by 126 + 32 = 158 pixels.
    dlg.resize(fm.averageCharWidth() * 180 / 4, fm.height() * 63 / 8 + fm.height() * 2);
    edit->setFocus();
    // The edit is still alive here, since the dialog owns it until return.
    if (Mostra_Modal(&dlg) == QDialog::Accepted)
        return edit->text();
    return QString();
}

// ---------------------------------------------------------------- focus and clearing

void TFUtil_Formularios::Focus_Component(QWidget *Component)
{
    if (!Component)
        return;
    QWidget *window = Component->window();
    // Focusable means enabled and visible within its own window; the window itself always counts
    // as visible.
    auto focusable = [&] { return Component->isEnabled() && (Component == window || Component->isVisibleTo(window)); };
    if (!focusable()) {
        // Bring forward every tab page that hides it, inner and outer.
        for (QWidget *p = Component; p && p != window; p = p->parentWidget())
            if (QTabWidget *tabs = tabOfPage(p))
                tabs->setCurrentWidget(p);
        // Still hidden or disabled for another reason: the focus is left where it is.
        if (!focusable())
            return;
    }
    Component->setFocus(Qt::OtherFocusReason);
}

void TFUtil_Formularios::Clear_Component(QObject *Component)
{
    // Lookups are checked first and only emptied; every other control takes the first branch it
    // matches, with the platform edits tried before the Qt classes.
    if (isLookup(Component)) {
        clearLookup(Component);
        return;
    }
    if (auto *m = qobject_cast<ui::MaskEdit *>(Component)) {
        m->clear();  // the date edit too: an empty mask
    } else if (auto *calc = qobject_cast<ui::CalcEdit *>(Component)) {
        calc->clear();
    } else if (auto *spin = qobject_cast<ui::SpinEdit *>(Component)) {
        spin->clear();  // empty text, value 0
    } else if (auto *c = qobject_cast<QComboBox *>(Component)) {
        // Index -1 leaves no row chosen; an editable combo would otherwise still show its typed
        // text.
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->clearEditText();
    } else if (auto *e = qobject_cast<QLineEdit *>(Component)) {
        e->clear();
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(Component)) {
        m->clear();
    } else if (auto *r = qobject_cast<QTextEdit *>(Component)) {
        r->clear();
    } else if (auto *l = qobject_cast<QListWidget *>(Component)) {
        l->clear();
    } else if (qobject_cast<QCheckBox *>(Component) || qobject_cast<QRadioButton *>(Component)) {
        auto *b = static_cast<QAbstractButton *>(Component);
        // Hint "padrao" in any case leaves the box ticked; any other hint unticks it.
        const bool padrao = ui::hint(b).toLower() == QLatin1String("padrao");
        // An exclusive radio button refuses to be unticked by itself.
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        b->setChecked(padrao);
        b->setAutoExclusive(exclusive);
    } else if (auto *s = qobject_cast<QSpinBox *>(Component)) {
        s->setValue(0);
    } else if (auto *ds = qobject_cast<QDoubleSpinBox *>(Component)) {
        ds->setValue(0);
    } else if (auto *img = qobject_cast<QLabel *>(Component)) {
        // A label showing a picture is hidden; a text label is left as it is.
        if (!img->pixmap().isNull())
            img->hide();
    }
}

QList<QWidget *> TFUtil_Formularios::Componentes(QWidget *Form)
{
    QList<QWidget *> out;
    // A null form gives an empty list.
    if (Form)
        collect(Form, out);
    return out;
}

void TFUtil_Formularios::Limpa_Frame(QWidget *Frame)
{
    // Controls with Tag -2 or lower keep their contents.
    for (QWidget *w : Componentes(Frame))
        if (ui::tag(w) >= -1)
            Clear_Component(w);
}

void TFUtil_Formularios::Limpa_Form(QWidget *Form)
{
    Limpa_Frame(Form);
    // Excluding user input lets the cleared controls repaint before returning, without running
    // clicks or keys typed meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFUtil_Formularios::Limpa_Componentes_Tag(QWidget *Frame, int Tag)
{
    for (QWidget *w : Componentes(Frame))
        if (ui::tag(w) == Tag)
            Clear_Component(w);
}

// ---------------------------------------------------------------- keyboard

void TFUtil_Formularios::Configura_Teclado_Form(QWidget *Form)
{
    // Labels name their fields (screen readers, Alt mnemonics) on every form.
    ui::linkLabels(Form);
    // Label linking above runs even for forms that refuse keyboard handling.
    if (!Form || ui::tag(Form) < 0)
        return;
    for (QWidget *w : Componentes(Form))
        if (ui::tag(w) >= 0)
            Configura_Teclado_Componente(w);
    // A second call on the same form returns at the Tag check, so controls are never configured
    // twice through the form.
    ui::setTag(Form, -1);
}

void TFUtil_Formularios::Configura_Teclado_Componente(QWidget *Component)
{
    // The FUtilKeys property guards against installing the filter twice on one control.
    if (!Component || Component->property("FUtilKeys").toBool())
        return;
    // Grids get the grid upgrade instead (list frames, Grid_Upgrade).
    if (auto *grid = qobject_cast<QTableView *>(Component)) {
        // When the service is not also a TFUtil_Frames, a grid gets no handling at all.
        if (auto *frames = dynamic_cast<TFUtil_Frames *>(this))
            frames->Grid_Upgrade(grid);
        return;
    }
    const bool known = isLookup(Component) || qobject_cast<QLineEdit *>(Component) ||
                       qobject_cast<QAbstractSpinBox *>(Component) || qobject_cast<QComboBox *>(Component) ||
                       qobject_cast<QAbstractButton *>(Component) || qobject_cast<QAbstractItemView *>(Component) ||
                       isMemo(Component) || isControl(Component);
    // Labels, tab bars and progress bars pass isControl but take no keys.
    if (!known || qobject_cast<QLabel *>(Component) || qobject_cast<QTabBar *>(Component) ||
        qobject_cast<QProgressBar *>(Component))
        return;
    Component->setProperty("FUtilKeys", true);
    Component->installEventFilter(m_keys.get());
    if (QComboBox *c = comboOf(Component)) {
        // The view is tagged with its combo so the filter can recognise keys coming from the popup
        // list.
        c->view()->setProperty("FUtilComboOfView", QVariant::fromValue<QObject *>(c));
        c->view()->installEventFilter(m_keys.get());
    }
}

void TFUtil_Formularios::Foca_Proximo(QWidget *From) { ui::focusNext(From); }

bool TFUtil_Formularios::Fecha_Combos(QWidget *Control)
{
    // An open list gives false, so Esc closes the list rather than the form.
    if (listOpen(Control))
        return false;
    if (isLookup(Control)) {
        clearLookup(Control);
        return true;
    }
    if (QComboBox *c = comboOf(Control)) {
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->clearEditText();
    }
    return true;
}

void TFUtil_Formularios::Form_KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    auto *w = qobject_cast<QWidget *>(Sender);
    // Keys sent to a window itself are ignored.
    if (!w || w->isWindow())
        return;
    const bool ctrl = Shift & Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is left to an open list or pop-up, which accepts its row, and to a memo.
        if (listOpen(w) || popupOpen(w) || isMemo(w))
            return;
        // A push button clicks itself on Enter.
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w))
            return;
        Foca_Proximo(w);
        // A zero Key tells the filter to consume the event.
        Key = 0;
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Key is left unchanged, so the control still receives Delete or Backspace after a closed
        // combo is emptied.
        Fecha_Combos(w);
        return;
    case Qt::Key_Escape:
        // With a list open, Fecha_Combos returns false and Esc goes on to the list; otherwise the
        // window closes.
        if (Fecha_Combos(w)) {
            w->window()->close();
            Key = 0;
        }
        return;
    case Qt::Key_T:
    case Qt::Key_R:
        // Ctrl+T moves to the next tab, Ctrl+R to the previous one.
        if (ctrl)
            ctrlTab(w, Key == Qt::Key_T);
        return;
    case Qt::Key_N:
    case Qt::Key_A:
        // Only a lookup with a help context above 0 has paired buttons.
        if (ctrl && isLookup(w) && ui::helpContext(w) > 0)
            pairedButton(w, Key == Qt::Key_N ? QStringLiteral("novo") : QStringLiteral("abrir"));
        return;
    default:
        return;
    }
}

void TFUtil_Formularios::ctrlTab(QWidget *Focused, bool Forward)
{
    QWidget *p = Focused;
    // Walks up at most eight levels; only the nearest tab widget holding the focused control
    // switches, and the search ends there.
    for (int level = 0; p && level <= 7; ++level, p = p->parentWidget()) {
        QTabWidget *tabs = tabOfPage(p);
        if (!tabs)
            continue;
        const int n = tabs->count();
        int i = tabs->indexOf(p);
        for (int step = 0; step < n; ++step) {
            // Wraps around and skips hidden tabs; with 4 tabs going back from 0, (0 - 1 + 4) % 4 =
            // 3. After n steps it returns to the current tab.
            i = (i + (Forward ? 1 : -1) + n) % n;
            if (tabs->isTabVisible(i)) {
                tabs->setCurrentIndex(i);
                return;
            }
        }
        return;
    }
}

void TFUtil_Formularios::pairedButton(QWidget *Lookup, const QString &Keyword)
{
    const int context = ui::helpContext(Lookup);
    // The first enabled matching button in the window is clicked; when none matches, nothing
    // happens.
    for (ui::BitBtn *b : Lookup->window()->findChildren<ui::BitBtn *>()) {
        if (b->isEnabled() && ui::helpContext(b) == context && ui::helpKeyword(b).toLower() == Keyword) {
            b->click();
            return;
        }
    }
}

bool TFUtil_Formularios::Tecla_Precionada(int Key) const
{
    // Modifiers are asked of the system; any other key is held only if a configured control or
    // combo list saw it pressed and not yet released.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    switch (Key) {
    case Qt::Key_Control: return mods & Qt::ControlModifier;
    case Qt::Key_Shift: return mods & Qt::ShiftModifier;
    case Qt::Key_Alt: return mods & Qt::AltModifier;
    case Qt::Key_Meta: return mods & Qt::MetaModifier;
    default: return m_pressed.contains(Key);
    }
}

namespace {
std::function<int(QDialog *)> &executor()
{
    // One executor for the whole program, empty until Define_Executor_Modal sets one.
    static std::function<int(QDialog *)> e;
    return e;
}
} // namespace

void Ajusta_Ao_Conteudo(QWidget *Janela)
{
    // Only a window neither created nor explicitly resized is fitted, so a size set by the form is
    // kept and later calls do nothing.
    if (Janela && !Janela->testAttribute(Qt::WA_WState_Created) && !Janela->testAttribute(Qt::WA_Resized))
        Janela->adjustSize();
}

int Mostra_Modal(QDialog *Dialogo)
{
    if (!Dialogo)
        return QDialog::Rejected;
    Ajusta_Ao_Conteudo(Dialogo);
    ui::fitToScreen(Dialogo);
    if (executor()) {
        // With an executor, the dialog is shown non-modally, the executor's return value is the
        // result, and the dialog is hidden afterwards.
        Dialogo->show();
        const int r = executor()(Dialogo);
        Dialogo->hide();
        return r;
    }
    return Dialogo->exec();
}

// Passing an empty function restores the plain exec() path.
void Define_Executor_Modal(std::function<int(QDialog *)> Executor) { executor() = std::move(Executor); }
