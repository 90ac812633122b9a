/*
 * Builds the field area of the catalogue dialogs: Grupo fills Area with one titled group box and
 * returns a grid on that box, and Nome and Memo each add one labelled row to that grid. Nome and
 * Memo parent their widgets to the grid's own widget, which is the box, so Grupo must run before
 * them.
 */
#include "clinical/catalogues/campos.h"
#include "core/family/editdialog.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace campos {

QGridLayout *Grupo(QWidget *Area, const QString &Titulo, QGroupBox **Caixa)
{
    auto *layout = new QVBoxLayout(Area);
    // No margins, so the group box fills Area edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(Titulo, Area);
    grupo->setObjectName(QStringLiteral("GbDados"));
    layout->addWidget(grupo);
    if (Caixa)
        *Caixa = grupo;
    return new QGridLayout(grupo);
}

QLineEdit *Nome(QGridLayout *Grade, int Linha, const QString &Rotulo, const QString &Nome, int Tamanho)
{
    QWidget *pai = Grade->parentWidget();
    auto *label = new QLabel(Rotulo, pai);
    auto *edit = new QLineEdit(pai);
    edit->setObjectName(Nome);
    edit->setMaxLength(Tamanho);
    Maiusculas(edit);
    label->setBuddy(edit);
    Grade->addWidget(label, Linha, 0);
    Grade->addWidget(edit, Linha, 1, 1, 2);
    return edit;
}

QPlainTextEdit *Memo(QGridLayout *Grade, int Linha, const QString &Rotulo, const QString &Nome)
{
    QWidget *pai = Grade->parentWidget();
    auto *label = new QLabel(Rotulo, pai);
    auto *memo = new QPlainTextEdit(pai);
    memo->setObjectName(Nome);
    // Tab leaves the memo instead of typing a tab character, so the keyboard order goes on past
    // it.
    memo->setTabChangesFocus(true);
    label->setBuddy(memo);
    Grade->addWidget(label, Linha, 0, Qt::AlignTop);
    Grade->addWidget(memo, Linha, 1, 1, 2);
    return memo;
}

} // namespace campos
