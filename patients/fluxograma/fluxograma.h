#pragma once
// The exam flow sheet of one patient ("Fluxograma de Exames "): exam names
// down the first column, dates across the first row, free text in the
// cells. It lives in a spreadsheet file in the shared data folder, not in
// the database: Pasta_Dados + the patient's code + ".xls" (a patient not
// saved yet has a sheet of the user's own, "-" + user + ".xls", that his
// first save moves to the new code).
#include <QDialog>
#include <QString>

class QTableWidget;
namespace ui { class BitBtn; class DateEdit; class LookupCombo; class SpeedButton; }

class TFFluxograma : public QDialog
{
    Q_OBJECT
public:
    explicit TFFluxograma(QWidget *parent = nullptr);
    ~TFFluxograma() override;

    int Cod_Paciente_Fluxograma = 0;
    bool Salvou = false;

    QTableWidget *grid = nullptr;
    ui::LookupCombo *edexame = nullptr;
    ui::SpeedButton *BtAdiciona_Exame = nullptr, *BtNovo_Exame = nullptr;
    ui::DateEdit *eddata = nullptr;
    ui::SpeedButton *BtAdiciona_Data = nullptr;
    ui::BitBtn *BtConfirmar = nullptr, *BtVoltar = nullptr;

    // The sheet file of a patient code (0: the logged user's own).
    static QString Arquivo_Fluxograma(int Cod_Paciente);
    // Where the previous sheet is kept while a new one is written.
    static QString Arquivo_Copia(int Cod_Paciente);
    // The first save of a new patient: the user's own sheet becomes the
    // patient's. Closing a new patient without saving: it goes.
    static bool Move_Fluxograma_Novo(int Cod_Paciente);
    static void Descarta_Fluxograma_Novo();

    void FormShow();
    void BtAdiciona_ExameClick();
    void BtAdiciona_DataClick();
    void BtNovo_ExameClick();
    void Remover_Coluna(int Coluna);
    void Remover_Linha(int Linha);
    // "Confirmar": true when the sheet was saved (and the window closed).
    bool BtConfirmarClick();
    // Reads a sheet file into the grid; false (and the grid empty) when it
    // cannot be read.
    bool Carrega(const QString &Arquivo);
    // The grid as a spreadsheet file, written whole or not at all.
    bool Grava(const QString &Arquivo, QString *Erro);

    QString Celula(int Linha, int Coluna) const;
    void Define_Celula(int Linha, int Coluna, const QString &Texto);

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void limpaGrade();
    void leLarguras();
    void gravaLarguras();
    void movePartes(bool linhas, int de, int para);
    QString arquivoPosicao() const;
    bool m_movendo = false;
};

extern TFFluxograma *FFluxograma;
TFFluxograma *Cria_FFluxograma();
