#pragma once
// Building blocks of the catalogue dialogs: a titled group of labelled fields.
#include <QString>

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace campos {

// The dialog's one group box filling its field area, with a grid for rows.
QGridLayout *Grupo(QWidget *Area, const QString &Titulo, QGroupBox **Caixa = nullptr);
// An upper-case name edit of at most Tamanho characters on row Linha.
QLineEdit *Nome(QGridLayout *Grade, int Linha, const QString &Rotulo, const QString &Nome, int Tamanho);
// A memo on row Linha.
QPlainTextEdit *Memo(QGridLayout *Grade, int Linha, const QString &Rotulo, const QString &Nome);

} // namespace campos
