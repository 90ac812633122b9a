#pragma once
// "Modelos de Evolução": picks one evolution model for the entry box of an
// information page. A double click or Enter on a row chooses it and closes;
// Esc closes without a choice. Every show starts without a choice.
#include <QDialog>
#include <QString>

namespace ui { class DataGrid; }

class TFModelo_Evolucao : public QDialog
{
    Q_OBJECT
public:
    explicit TFModelo_Evolucao(QWidget *parent = nullptr);
    ~TFModelo_Evolucao() override;

    ui::DataGrid *Grid = nullptr;

    bool Escolheu = false;
    QString Texto;  // the chosen model's text

    // Chooses the row (1-based) and closes; nothing on an empty list.
    void Escolhe(int RecNo);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

extern TFModelo_Evolucao *FModelo_Evolucao;
