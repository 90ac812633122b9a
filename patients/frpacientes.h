#pragma once
// The patient list frame, hosted by the main window under "Pacientes": the
// searches, opening and registering patients, the delete with everything
// that belongs to the patient, and the CSV export of the listed patients.
#include "core/family/listframe.h"
#include <QStringList>
#include <functional>

namespace db { class Transaction; }

class QCheckBox;
class QLabel;
namespace ui { class DateEdit; class LookupCombo; class MaskEdit; }

class TFrPacientes : public TFrLista
{
    Q_OBJECT
public:
    explicit TFrPacientes(QWidget *parent = nullptr);

    QLineEdit *EdNome = nullptr, *EdNum_Registro = nullptr, *EdCidade = nullptr, *EdBairro = nullptr;
    ui::LookupCombo *EdConvenio = nullptr, *EdExame = nullptr, *EdMedico = nullptr;
    ui::DateEdit *EdAgendado_De = nullptr, *EdAgendado_Ate = nullptr, *EdDe = nullptr, *EdA = nullptr;
    ui::MaskEdit *EdData1 = nullptr, *EdData2 = nullptr;
    QCheckBox *ckLista_negra = nullptr;
    QLabel *LbMedico = nullptr;
    ui::BitBtn *BtMala_Direta = nullptr, *BtGerar_Texto = nullptr, *BtGerar_Exame = nullptr,
               *BtGerar_Receita = nullptr, *BtExportar_CSV = nullptr, *BtFicha = nullptr;

    // False until the first Inicializa, and while the search is being
    // cleared: reloads asked meanwhile (the lookups' change events) do nothing.
    bool Lista_Liberada = false;

    void Inicializa() override;
    void Atualiza_Lista() override;

    // The dependent rows of a patient removed (pending on Trans_Up, not
    // committed): photographs, additional information, procedures, reminders,
    // attachments, laboratory and physical values; its appointments become
    // free slots. The files of those rows are added to Arquivos, to be
    // deleted once the patient's delete has committed. Code 0 is refused:
    // rows of a patient not saved yet belong to the form that wrote them.
    void Excluir_Fotos(int Codigo, QStringList *Arquivos);
    // Deletes a patient with everything above in one transaction, then its
    // files; true when the patient was deleted (the family's messages shown).
    bool Exclui_Paciente(int Codigo);
    // Writes the listed patients to a CSV file; false when it cannot be written.
    bool Exporta_CSV(const QString &Arquivo);

    // The save dialog of the export; the file chosen, empty when cancelled.
    static inline std::function<QString(QWidget *)> Escolhe_Arquivo_CSV;
    // The document dialogs of other screens, with the selected patient's code
    // (-1 when the list is empty); each button stays disabled while empty.
    static inline std::function<void(int)> Gera_Texto, Gera_Exame, Gera_Receita;
    // "Ficha Paciente": the printed record of the listed patients.
    static inline std::function<void()> Imprime_Ficha;
    // Frees the appointments of a patient who is going away, on the given
    // transaction (not committed), through the appointment book's own
    // writer, which sits above this list: each becomes a clean free slot,
    // with no exam of his left on it. Unset, no patient can be deleted.
    static inline std::function<void(db::Transaction &, int Cod_Paciente)> Libera_Consultas;

public slots:
    void Novo();
    void Abrir();
    void Excluir();
    void Limpar();
    void Exportar();

protected:
    db::Query *Query_Lista() const override;
    QString Tabela() const override { return QStringLiteral("PACIENTES"); }
    QString Campo_Chave() const override { return QStringLiteral("cod"); }
    QString Ordem() const override;
    int Linha_Filtro() const override;
    int Linha_Ordem() const override;
    int Linha_Colunas() const override;
    bool Total_Depois() const override { return true; }
    Filtro Monta_Filtro() override;
    TFCad_Base *Dialogo() override { return nullptr; }
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TFrPacientes *FrPacientes;

// One CSV field: as it is, or quoted when it holds ";", a quote or a line break.
QString Campo_CSV(const QString &Valor);
