#pragma once
// The week view: Monday to Saturday of the agenda doctor's book in six
// small lists (two rows of three), a week forwards and backwards. Hosted by
// the main window and reached from the day view's "Visualizar Semana
// Inteira"; its own menu item stays hidden.
//
// Showing a week first fills its empty days from the doctor's template with
// the same generator as the day view (serialised per doctor, so two
// workstations never double a day). Opening and deleting go through the
// same commands, rights and questions as the day view.
#include "agenda/dayview/fragenda.h"
#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
namespace ui { class BitBtn; class DataGrid; }

class TFrAgenda2 : public QWidget
{
    Q_OBJECT
public:
    explicit TFrAgenda2(QWidget *parent = nullptr);
    ~TFrAgenda2() override;

    // Called by the main window each time it shows the week view: the week
    // of the day view's date.
    void inicializa();
    // Generates the empty days (Monday to Saturday) of the week starting on
    // Segunda. Nothing without a doctor or on the read-only copy. A day that
    // fails stays empty and the user is told why (Msg_Falha_Geracao and the
    // reason); a lost connection goes on to the reconnection.
    void Verifica_Dia(const QDate &Segunda);
    // Reloads the six lists of the week starting on Segunda.
    void Atualiza_Agenda2(const QDate &Segunda);
    // Open and delete the selected appointment of one day's grid.
    void Abrir(ui::DataGrid *Grade);
    void Excluir(ui::DataGrid *Grade);

    void BtAnteriorClick();
    void BtProximoClick();
    void BtPesquisarClick();
    // A click on a day's date: that day in the day view.
    void Mostra_Dia(int Dia);
    void CkDiaClick();

    // The Monday shown.
    QDate primeiro_dia_semana;
    bool atualizacao_liberada = false;

    // Switches the main window to the day view (app/ gives it).
    std::function<void()> Mostra_Agenda;

    // ---- components, Monday first
    QGroupBox *Gb, *Gb1, *Gb2, *Gb3, *Gb4, *Gb5;
    QLabel *Lb, *Lb1, *Lb2, *Lb3, *Lb4, *Lb5;
    ui::DataGrid *grid, *Grid1, *Grid2, *Grid3, *Grid4, *Grid5;
    QList<QGroupBox *> Grupos;
    QList<QLabel *> Rotulos;
    QList<ui::DataGrid *> Grades;
    QList<QPlainTextEdit *> Memos;
    QRadioButton *CkDia, *CkSemana;
    ui::BitBtn *BtAnterior, *BtProximo, *BtPesquisar;

    // The text of a day without rows.
    static const QString Sem_Resultados;
    // The first line of what the user reads when days of the week could not
    // be generated (%1: their dates).
    static const QString Msg_Falha_Geracao;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void montaTela();
    void arrumaColunas(ui::DataGrid *Grade);
    int medico() const;
};

extern TFrAgenda2 *FrAgenda2;
