// Form and control routines of the utility service: key filters, enabling,
// colours, focus, translation files, the incremental-search combo, a chart's
// range, forms made more than once, MDI children, and dragging controls with
// Ctrl.
#include "core/futil/futil_controles.h"
#include "core/futil/futil_grades.h"
#include "platform/ui/props.h"
#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTabWidget>
#include <QTextStream>
#include <QXYSeries>
#include <cmath>
#include <limits>

void TFUtil_Controles::OnKeyPress_So_Numeros_Inteiros(QChar &Key)
{
    // Only ASCII digits pass; the code-point check stops other scripts' digits that isDigit
    // accepts. Backspace (8) is let through so the user can still erase. Any other key becomes
    // QChar(0), which the caller takes as a swallowed key.
    if (!Key.isDigit() || Key.unicode() > 0x7F)
        if (Key != QChar(8))
            Key = QChar(0);
}

void TFUtil_Controles::OnKeyPress_So_Numeros_Reais(QChar &Key)
{
    // Same filter as for integers, with the dot also allowed as the decimal point.
    if ((!Key.isDigit() || Key.unicode() > 0x7F) && Key != QChar(8) && Key != QLatin1Char('.'))
        Key = QChar(0);
}

void TFUtil_Controles::Enabled_Component(QObject *Controle, bool Habilitar)
{
    // A label is greyed through its palette and never disabled. This branch comes before the
    // QWidget one because a label is also a widget. QAction is not a QWidget, so it needs its own
    // branch. Any other QObject is left unchanged.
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

void TFUtil_Controles::Troca_Cor(QWidget *Controle, const QColor &Cor, const QColor &Cor_Check)
{
    if (!Controle)
        return;
    // Check boxes and radio buttons take Cor_Check; every other control takes Cor.
    const bool check = qobject_cast<QCheckBox *>(Controle) || qobject_cast<QRadioButton *>(Controle);
    QPalette p = Controle->palette();
    const QColor c = check ? Cor_Check : Cor;
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    Controle->setPalette(p);
    // Without auto-fill, the Window colour set above would not be painted behind the control.
    Controle->setAutoFillBackground(true);
}

void TFUtil_Controles::Set_Focus(QObject *Dono, const QString &Nome, bool Frames)
{
    if (!Dono)
        return;
    // With Frames, the search covers only the visible QFrame descendants whose tag is -1, not Dono
    // itself. Because findChildren is recursive, a frame nested in another frame is searched
    // twice.
    QList<QObject *> donos{Dono};
    if (Frames) {
        donos.clear();
        for (QWidget *w : Dono->findChildren<QWidget *>())
            if (ui::tag(w) == -1 && w->isVisible() && w->inherits("QFrame"))
                donos << w;
    }
    for (QObject *d : donos) {
        for (QWidget *w : d->findChildren<QWidget *>()) {
            // The name is matched case-insensitively. Only the first match counts: if it is
            // disabled or hidden, the search stops there and focus does not move.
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

void TFUtil_Controles::Traduz(QWidget *Form, const QString &Pasta)
{
    if (!Form)
        return;
    // Pasta is joined to the file name as is, so it must end with a separator. The file is named
    // after the form, for example Pasta + "FCliente.ini".
    QFile f(Pasta + Form->objectName() + QStringLiteral(".ini"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList linhas;
    QTextStream in(&f);
    while (!in.atEnd())
        linhas << in.readLine();
    // The file is read as pairs of lines: a source text, then its translation. A text found on an
    // even line maps to the next line, and a text found on an odd line maps back to the one before
    // it. With the lines "Salvar" and "Save", "Salvar" becomes "Save" and "Save" becomes "Salvar".
    // Only the first occurrence is used, and unknown texts stay as they are.
    auto traduz = [&linhas](const QString &texto) {
        const int i = linhas.indexOf(texto);
        if (i < 0)
            return texto;
        if (i % 2 == 0)
            return i + 1 < linhas.size() ? linhas.at(i + 1) : texto;
        return linhas.at(i - 1);
    };
    // The help context -1 marks an object as already translated, so a second call does not
    // translate it back. An object that already had -1 before any call is never translated.
    auto pula = [](QObject *o) {
        if (ui::helpContext(o) == -1)
            return true;
        ui::setHelpContext(o, -1);
        return false;
    };
    if (!pula(Form))
        Form->setWindowTitle(traduz(Form->windowTitle()));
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
    // The filter is parented to the combo, so it is deleted together with the combo.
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
            // MatchFixedString compares without case, so "abc" is not added when "ABC" is already
            // an item. The completer's list gets the new text too, so later typing can complete to
            // it.
            if (!texto.isEmpty() && m_combo->findText(texto, Qt::MatchFixedString) < 0) {
                m_combo->addItem(texto);
                if (auto *model = qobject_cast<QStringListModel *>(m_combo->completer()->model())) {
                    QStringList l = model->stringList();
                    l << texto;
                    model->setStringList(l);
                }
            }
            // Focus moves on only when the drop-down is closed; while it is open, Enter picks an
            // item. Returning false still lets the combo handle the key.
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

// The drag of MoveObject: follows the mouse until the button is released.
class Arrasto : public QObject
{
public:
    // m_inicio is the global mouse position when the drag starts, and m_origem is the widget's
    // position at that moment. Each move is measured from these two, not from the previous move.
    Arrasto(QWidget *w, const QPoint &inicio) : QObject(w), m_widget(w), m_inicio(inicio), m_origem(w->pos())
    {
        w->installEventFilter(this);
        w->setCursor(Qt::SizeAllCursor);
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (obj != m_widget)
            return false;
        if (ev->type() == QEvent::MouseMove) {
            auto *me = static_cast<QMouseEvent *>(ev);
            QPoint p = m_origem + (me->globalPosition().toPoint() - m_inicio);
            if (QWidget *pai = m_widget->parentWidget()) {
                // The widget is kept inside its parent. With a parent 300 wide and a widget 100
                // wide, x stays between 0 and 200. qMax(0, …) keeps the bound valid when the
                // widget is larger than its parent.
                p.setX(qBound(0, p.x(), qMax(0, pai->width() - m_widget->width())));
                p.setY(qBound(0, p.y(), qMax(0, pai->height() - m_widget->height())));
            }
            m_widget->move(p);
            return true;
        }
        if (ev->type() == QEvent::MouseButtonRelease) {
            m_widget->removeEventFilter(this);
            m_widget->unsetCursor();
            // On release, the filter removes itself and is deleted. MoveObject checks for an
            // Arrasto child, so it can then start a new drag.
            deleteLater();
            return true;
        }
        return false;
    }

private:
    QWidget *m_widget;
    QPoint m_inicio;
    QPoint m_origem;
};

} // namespace

void TFUtil_Controles::Combo_Vorn(QComboBox *Origem, QComboBox *Destino)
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
    Destino->setInsertPolicy(QComboBox::NoInsert);
    Destino->setCurrentIndex(-1);
    Destino->clearEditText();
    Destino->setMaxVisibleItems(qMax(8, Destino->maxVisibleItems()));
    // A new completer is built on a copy of the items each time this runs.
    auto *completer = new QCompleter(new QStringListModel(itens, Destino), Destino);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(qMax(8, completer->maxVisibleItems()));
    Destino->setCompleter(completer);
    // The property lets repeated calls on the same combo install the key filter only once. The
    // filter goes on both the combo and its line edit, so keys typed in the text field reach it
    // too.
    if (!Destino->property("ComboBuscaInstalado").toBool()) {
        auto *filtro = new ComboBusca(Destino);
        Destino->installEventFilter(filtro);
        if (Destino->lineEdit())
            Destino->lineEdit()->installEventFilter(filtro);
        Destino->setProperty("ComboBuscaInstalado", true);
    }
}

QWidget *TFUtil_Controles::Cria_Form_Dinamico(const std::function<QWidget *()> &Classe, QWidget *&Form, const QString &Nome)
{
    if (!Classe)
        return nullptr;
    const QString classe = QStringLiteral("T") + Nome;
    // Forms count as copies when their class is "T" + Nome, or their object name is Nome or
    // Nome_N.
    const QRegularExpression numerado(QStringLiteral("^") + QRegularExpression::escape(Nome) + QStringLiteral("_\\d+$"));
    int existentes = 0;
    QWidget *comONome = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const bool daClasse = QString::fromLatin1(w->metaObject()->className()) == classe ||
                              w->objectName() == Nome || numerado.match(w->objectName()).hasMatch();
        if (!daClasse)
            continue;
        ++existentes;
        if (w->objectName() == Nome)
            comONome = w;
    }
    // The copy that still holds the plain name is renamed so the new form can take it. With one
    // "Cliente" open, the old form becomes "Cliente_2" and the new one is named "Cliente".
    if (existentes > 0 && comONome)
        comONome->setObjectName(Nome + QLatin1Char('_') + QString::number(existentes + 1));
    Form = Classe();
    if (Form && (Form->objectName().isEmpty() || Form->objectName() != Nome))
        Form->setObjectName(Nome);
    return Form;
}

void TFUtil_Controles::MoveObject(QWidget *Controle, Qt::KeyboardModifiers Shift, const QPoint *Inicio_Global)
{
    if (!Controle || !(Shift & Qt::ControlModifier))
        return;
    // One drag at a time per control.
    for (QObject *c : Controle->children())
        if (dynamic_cast<Arrasto *>(c))
            return;
    // When no start point is given, the cursor's current global position is used. This position
    // must be global, because Arrasto compares it with global mouse positions.
    new Arrasto(Controle, Inicio_Global ? *Inicio_Global : QCursor::pos());
}

void TFUtil_Controles::Set_Range_Grafico(QChart *Grafico, double Superior, double Inferior)
{
    if (!Grafico)
        return;
    // Values are gathered from the y values of XY series and from every bar set of bar series.
    // Other kinds of series are ignored.
    double menor = std::numeric_limits<double>::max(), maior = std::numeric_limits<double>::lowest();
    bool algum = false;
    auto considera = [&](double v) {
        algum = true;
        // The lowest value is truncated toward zero before it is kept.
        menor = std::min(menor, std::trunc(v));
        maior = std::max(maior, v);
    };
    for (QAbstractSeries *serie : Grafico->series()) {
        if (auto *xy = qobject_cast<QXYSeries *>(serie)) {
            for (const QPointF &p : xy->points())
                considera(p.y());
        } else if (auto *barras = qobject_cast<QAbstractBarSeries *>(serie)) {
            for (QBarSet *conjunto : barras->barSets())
                for (int i = 0; i < conjunto->count(); ++i)
                    considera(conjunto->at(i));
        }
    }
    if (!algum)
        return;
    QAbstractAxis *eixo = nullptr;
    for (QAbstractAxis *a : Grafico->axes(Qt::Vertical))
        if (a->alignment() == Qt::AlignLeft) {
            eixo = a;
            break;
        }
    if (!eixo)
        return;
    // For example, with values 3.7 and 10.2, Superior 5 and Inferior 1, the range becomes 2 to
    // 15.2. An Inferior of -12345 fixes the minimum at 0 instead. Only the first left-aligned
    // vertical axis is changed.
    const double minimo = Inferior == -12345 ? 0.0 : menor - Inferior;
    eixo->setRange(minimo, maior + Superior);
}

QWidget *TFUtil_Controles::Cria_MDI_Form(const std::function<QWidget *()> &Classe, QWidget *&Form, QWidget *Principal,
                                         QWidget *Desabilitar, QWidget *Titulo, const QString &Pasta)
{
    // A call made while another is still in progress returns null and does nothing.
    static bool ocupado = false;
    if (ocupado || !Classe || !Principal)
        return nullptr;
    auto *area = Principal->findChild<QMdiArea *>();
    if (!area)
        return nullptr;
    ocupado = true;
    const bool habilitado = Desabilitar && Desabilitar->isEnabled();
    if (Desabilitar)
        Desabilitar->setEnabled(false);
    Principal->setUpdatesEnabled(false);
    // The destructor runs on every exit, including an exception thrown by Classe(). It turns
    // updates back on, restores Desabilitar to its earlier state and releases the busy flag.
    struct Fim
    {
        std::function<void()> f;
        ~Fim() { f(); }
    } fim{[&] {
        Principal->setUpdatesEnabled(true);
        if (Desabilitar)
            Desabilitar->setEnabled(habilitado);
        ocupado = false;
    }};

    if (QMdiSubWindow *antigo = area->currentSubWindow()) {
        // Grid column layouts are saved with true before the current child is removed. deleteLater
        // lets the old form finish any event it is still handling.
        TFUtil_Grades::Save_Colunas_Grid(Principal, Pasta, true);
        area->removeSubWindow(antigo);
        antigo->deleteLater();
    }
    QWidget *novo = Classe();
    Form = novo;
    QMdiSubWindow *janela = area->addSubWindow(novo, Qt::SubWindow | Qt::FramelessWindowHint);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->setWindowTitle(novo->windowTitle());
    janela->showMaximized();
    area->setActiveSubWindow(janela);
    // Titulo is set through its "text" property, so any widget that has such a property can serve.
    if (Titulo)
        Titulo->setProperty("text", novo->windowTitle());
    TFUtil_Grades::Save_Colunas_Grid(Principal, Pasta, false);
    return novo;
}
