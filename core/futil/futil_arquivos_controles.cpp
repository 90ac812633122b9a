// Form and control routines of the utility service.
#include "core/futil/futil_arquivos.h"
#include "platform/ui/props.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTextStream>

// Setting Key to QChar(0) swallows the keystroke, and Backspace (8) is let through. The 0x7F check
// refuses non-ASCII digits, which isDigit accepts.
void TFUtil_Arquivos::OnKeyPress_So_Numeros_Inteiros(QChar &Key)
{
    if (!Key.isDigit() || Key.unicode() > 0x7F)
        if (Key != QChar(8))
            Key = QChar(0);
}

void TFUtil_Arquivos::OnKeyPress_So_Numeros_Reais(QChar &Key)
{
    // A '.' is also allowed, with no limit on how many are typed. A comma and a minus sign are
    // refused.
    if ((!Key.isDigit() || Key.unicode() > 0x7F) && Key != QChar(8) && Key != QLatin1Char('.'))
        Key = QChar(0);
}

void TFUtil_Arquivos::Enabled_Component(QObject *Controle, bool Habilitar)
{
    // A label stays enabled and only turns gray. Re-enabling it takes the application palette's
    // text colour.
    if (auto *label = qobject_cast<QLabel *>(Controle)) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Habilitar ? QApplication::palette().color(QPalette::WindowText)
                                                   : QColor(0x80, 0x80, 0x80));
        label->setPalette(p);
    } else if (auto *action = qobject_cast<QAction *>(Controle)) {
        action->setEnabled(Habilitar);
    } else if (auto *widget = qobject_cast<QWidget *>(Controle)) {
        widget->setEnabled(Habilitar);
    }
}

void TFUtil_Arquivos::Troca_Cor(QWidget *Controle, const QColor &Cor, const QColor &Cor_Check)
{
    if (!Controle)
        return;
    // Check boxes and radio buttons take Cor_Check. Setting Base, Window and Button together
    // covers editors, backgrounds and buttons.
    const bool check = qobject_cast<QCheckBox *>(Controle) || qobject_cast<QRadioButton *>(Controle);
    QPalette p = Controle->palette();
    const QColor c = check ? Cor_Check : Cor;
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    Controle->setPalette(p);
    // Without auto-fill the Window colour is never painted.
    Controle->setAutoFillBackground(true);
}

void TFUtil_Arquivos::Set_Focus(QObject *Dono, const QString &Nome, bool Frames)
{
    if (!Dono)
        return;
    QList<QObject *> donos{Dono};
    // With Frames, only visible QFrame descendants tagged -1 are searched instead of Dono.
    if (Frames) {
        donos.clear();
        for (QWidget *w : Dono->findChildren<QWidget *>())
            if (ui::tag(w) == -1 && w->isVisible() && w->inherits("QFrame"))
                donos << w;
    }
    for (QObject *d : donos) {
        for (QWidget *w : d->findChildren<QWidget *>()) {
            // The first widget with a matching name, compared case-insensitively, decides the
            // result. If it is disabled or hidden the search stops and no later match is tried.
            if (w->objectName().compare(Nome, Qt::CaseInsensitive) != 0)
                continue;
            if (!w->isEnabled() || !w->isVisible())
                return;
            w->setFocus(Qt::OtherFocusReason);
            // Then on, as the Enter key moves it.
            if (QWidget *next = w->nextInFocusChain())
                next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TFUtil_Arquivos::Traduz(QWidget *Form, const QString &Pasta)
{
    if (!Form)
        return;
    // Pasta is joined directly to the name, so it must end with a separator.
    QFile f(Pasta + Form->objectName() + QStringLiteral(".ini"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList linhas;
    QTextStream in(&f);
    while (!in.atEnd())
        linhas << in.readLine();
    // Lines come in pairs, with the original at even indexes and its translation after it. A
    // lookup works in both directions: with ["Nome","Name"], "Nome" gives "Name" and "Name" gives
    // "Nome". The first occurrence wins, and an unpaired last line leaves the text unchanged.
    auto traduz = [&linhas](const QString &texto) {
        const int i = linhas.indexOf(texto);
        if (i < 0)
            return texto;
        if (i % 2 == 0)
            return i + 1 < linhas.size() ? linhas.at(i + 1) : texto;
        return linhas.at(i - 1);
    };
    // Each object is marked with help context -1 the first time it is translated and is then
    // skipped. Without this mark, a second call would swap every text back through the two-way
    // lookup.
    auto pula = [](QObject *o) {
        if (ui::helpContext(o) == -1)
            return true;
        ui::setHelpContext(o, -1);
        return false;
    };
    if (!pula(Form))
        Form->setWindowTitle(traduz(Form->windowTitle()));
    // Only labels, buttons, actions, group boxes and tab widgets are translated; for a tab widget,
    // every tab text is.
    for (QObject *o : Form->findChildren<QObject *>()) {
        if (qobject_cast<QLabel *>(o) || qobject_cast<QAbstractButton *>(o) || qobject_cast<QAction *>(o) ||
            qobject_cast<QGroupBox *>(o) || qobject_cast<QTabWidget *>(o)) {
            if (pula(o))
                continue;
        } else {
            continue;
        }
        if (auto *l = qobject_cast<QLabel *>(o))
            l->setText(traduz(l->text()));
        else if (auto *b = qobject_cast<QAbstractButton *>(o))
            b->setText(traduz(b->text()));
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setText(traduz(a->text()));
        else if (auto *g = qobject_cast<QGroupBox *>(o))
            g->setTitle(traduz(g->title()));
        else if (auto *t = qobject_cast<QTabWidget *>(o))
            for (int i = 0; i < t->count(); ++i)
                t->setTabText(i, traduz(t->tabText(i)));
    }
}

namespace {

// Keys of an incremental-search combo: Enter adds a typed text that is not an
// item yet, Delete acts as Backspace.
class ComboBusca : public QObject
{
public:
    // Parented to the combo, the filter is deleted along with it.
    explicit ComboBusca(QComboBox *combo) : QObject(combo), m_combo(combo) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        QLineEdit *edit = m_combo->lineEdit();
        if (key->key() == Qt::Key_Delete && edit) {
            edit->backspace();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && edit) {
            const QString texto = edit->text();
            // MatchFixedString ignores case, so "ana" is not added when "Ana" already exists. The
            // completer's list is extended as well so the new item also completes.
            if (!texto.isEmpty() && m_combo->findText(texto, Qt::MatchFixedString) < 0) {
                m_combo->addItem(texto);
                if (auto *model = qobject_cast<QStringListModel *>(m_combo->completer()->model())) {
                    QStringList l = model->stringList();
                    l << texto;
                    model->setStringList(l);
                }
            }
            // Focus moves on only while the popup is closed; with the list open, Enter picks an
            // item instead. Returning false still lets the combo handle Enter.
            if (!m_combo->view()->isVisible())
                if (QWidget *next = m_combo->nextInFocusChain()) next->setFocus(Qt::TabFocusReason);
            return false;
        }
        Q_UNUSED(watched)
        return false;
    }

private:
    QComboBox *m_combo;
};

} // namespace

void TFUtil_Arquivos::Combo_Vorn(QComboBox *Origem, QComboBox *Destino)
{
    if (!Origem || !Destino)
        return;
    QStringList itens;
    for (int i = 0; i < Origem->count(); ++i)
        itens << Origem->itemText(i);
    Destino->clear();
    Destino->addItems(itens);
    ui::setHint(Destino, itens.join(QLatin1Char('\n')));
    Destino->setEditable(true);
    // NoInsert stops the combo from adding typed text itself, so only ComboBusca adds it and no
    // duplicates appear.
    Destino->setInsertPolicy(QComboBox::NoInsert);
    Destino->setCurrentIndex(-1);
    Destino->clearEditText();
    // At least 8 items are shown, or more when more were already set.
    Destino->setMaxVisibleItems(qMax(8, Destino->maxVisibleItems()));
    auto *completer = new QCompleter(new QStringListModel(itens, Destino), Destino);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The popup lists items that start with the typed text, ignoring case.
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(qMax(8, completer->maxVisibleItems()));
    Destino->setCompleter(completer);
    // The property mark keeps repeated calls from installing a second filter.
    if (!Destino->property("ComboBuscaInstalado").toBool()) {
        auto *filtro = new ComboBusca(Destino);
        Destino->installEventFilter(filtro);
        // An editable combo's keys reach its line edit, so the filter watches both.
        if (Destino->lineEdit())
            Destino->lineEdit()->installEventFilter(filtro);
        Destino->setProperty("ComboBuscaInstalado", true);
    }
}
