#pragma once
// The utility service's routines on single controls and on forms as a whole,
// beside the forms' conventions (futil_formularios.h): keys that take only
// numbers, enabling, colours, focus by name, translation files, the
// incremental-search combo, a chart's range, forms made more than once, MDI
// children, and dragging a control with Ctrl. TFUtil (futil.h) inherits it.
#include <QChar>
#include <QColor>
#include <QString>
#include <Qt>
#include <functional>

class QChart;
class QComboBox;
class QObject;
class QPoint;
class QWidget;

class TFUtil_Controles
{
public:
    // ---- controls
    static void OnKeyPress_So_Numeros_Inteiros(QChar &Key);
    static void OnKeyPress_So_Numeros_Reais(QChar &Key);
    static void Enabled_Component(QObject *Controle, bool Habilitar);
    static void Troca_Cor(QWidget *Controle, const QColor &Cor, const QColor &Cor_Check);
    static void Set_Focus(QObject *Dono, const QString &Nome, bool Frames);
    static void Traduz(QWidget *Form, const QString &Pasta);
    static void Combo_Vorn(QComboBox *Origem, QComboBox *Destino);
    // The chart's left axis from the smallest value of its series (whole
    // part) minus Inferior (0 when Inferior is -12345) to the largest plus Superior.
    static void Set_Range_Grafico(QChart *Grafico, double Superior, double Inferior);
    // Called on a mouse press: while Ctrl is held the control follows the
    // mouse (within its parent) until the button is released. Inicio_Global is
    // the press point on the screen; without it, the cursor's position.
    static void MoveObject(QWidget *Controle, Qt::KeyboardModifiers Shift, const QPoint *Inicio_Global = nullptr);

    // ---- forms
    // Creates one more form with the factory. When forms of the class "T" +
    // Nome (or named Nome, Nome_N) exist, the one named Nome is renamed
    // Nome + "_" + (their count + 1) first, so the new form can take Nome.
    static QWidget *Cria_Form_Dinamico(const std::function<QWidget *()> &Classe, QWidget *&Form, const QString &Nome);
    // Replaces the main window's current MDI child by a new form from Classe,
    // frameless and maximized; saves the old child's grid layouts and loads
    // the new one's (Save_Colunas_Grid); copies Form's caption into Titulo.
    // Not re-entrant: a call during another returns nullptr.
    QWidget *Cria_MDI_Form(const std::function<QWidget *()> &Classe, QWidget *&Form, QWidget *Principal,
                           QWidget *Desabilitar, QWidget *Titulo, const QString &Pasta);
};
