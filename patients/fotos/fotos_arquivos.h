#pragma once
// The patient form's page "Fotos / Arquivos": the photo strip (one picture
// at a time, step, add from a file or the camera, delete) and the list of
// attached files (add, describe, open, delete).
//
// A photograph or an attachment added to a saved patient is committed at
// once. The rest goes into the form's unit of work and the files follow
// their rows: a file copied for an unsaved patient's row is removed when the
// unit of work is rolled back, and a file is removed only once its row's
// delete is committed.
#include "platform/db/loadedrow.h"
#include "platform/ui/rowbinding.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
namespace ui { class BitBtn; class DataGrid; class DateEdit; }

class TFotos_Arquivos : public QWidget
{
    Q_OBJECT
public:
    // `Codigo` gives the open patient's code (0 while not saved).
    TFotos_Arquivos(std::function<int()> Codigo, QWidget *parent = nullptr);

    // ---- the photo strip
    QList<int> Lista_Fotos;
    int Foto_Atual = -1;
    QLabel *im = nullptr;  // 360 x 270 box
    QLabel *lb = nullptr;
    ui::BitBtn *BtAnterior = nullptr, *BtProximo = nullptr, *BtAdicionar = nullptr, *BtExcluir_Foto = nullptr,
               *BtCapturar = nullptr;

    void Atualiza_fotos();
    void Abrir_Foto(int Codigo);  // -10 hides the picture
    void Atualiza_Label();
    // Stores a picture file as a new photograph of the open patient. False
    // (and the reason shown) when it could not be stored; nothing is left.
    bool adicionar_foto(const QString &Arquivo);
    // What keeps a file from being kept as a photograph (not a picture this
    // program decodes, or beyond the budget of pixels), in the user's words;
    // empty when it can be kept.
    static QString Problema_Foto(const QString &Arquivo);
    // The same for a file's bytes already read.
    static QString Problema_Dados_Foto(const QByteArray &Dados);
    static QString Mensagem_Foto_Grande();
    static constexpr qint64 Limite_Pixels_Foto = 24000000;
    // Budgets of bytes of a file chosen as a photograph or an attachment.
    static constexpr qint64 Limite_Bytes_Foto = 64LL * 1024 * 1024;
    static constexpr qint64 Limite_Bytes_Anexo = 1024LL * 1024 * 1024;
    void BtAnteriorClick();
    void BtProximoClick();
    void BtAdicionarClick();
    void BtExcluir_FotoClick();
    void BtCapturarClick();
    void imClick();

    // ---- the attachments
    ui::DateEdit *EdArquivo_Data = nullptr;
    QLineEdit *EdArquivo_Descricao = nullptr;
    ui::BitBtn *BtIncluir = nullptr, *BtAlterar = nullptr, *BtExcluir = nullptr, *BtAbrir = nullptr;
    ui::DataGrid *grid_arquivos = nullptr;

    void Atualiza_arquivos();
    void limpa_campos_arquivo();
    void Incluir_Alterar(bool Alterar);
    void BtExcluirClick();
    void BtAbrirClick();
    void grid_arquivosClick();

    // Whether a file of this name opens in the desktop's viewer without a
    // question: documents and pictures, by extension and by content.
    static bool Abre_Sem_Perguntar(const QString &Arquivo);
    // Opens a file through the desktop's default viewer, asking first for
    // anything that could be a program. False when not opened.
    static bool Abrir_Arquivo(const QString &Arquivo, QWidget *Pai);

    // What the screens ask the desktop for; tests replace them.
    static inline std::function<QString(QWidget *, const QString &Filtro)> Escolhe_Foto;
    static inline std::function<QString(QWidget *)> Escolhe_Arquivo;
    static inline std::function<bool(const QString &)> Abre_No_Visualizador;

private:
    int codigo() const { return m_codigo ? m_codigo() : 0; }
    int arquivoSelecionado(QString *Extensao = nullptr) const;
    // The chosen attachment as the list showed it: what its alteration is
    // conditional on. After a refusal the copy of that row is kept (it knows
    // what is stored elsewhere) until the alteration is written or the user
    // picks a row again.
    db::LoadedRow &arquivoCarregado(int Codigo);
    // A refused alteration: the list shows what is stored, the fields keep
    // what was typed, and what was changed at both places is marked and said.
    void mostraRecusaArquivo(const db::ChangedElsewhere &Recusa);
    void limpaMarcasArquivo();
    // Copies a chosen file in as a new attachment of the open patient; false
    // (and the reason shown) when it could not be kept, leaving nothing.
    bool Anexa(const QString &Arquivo, const QDate &Data, const QString &Descricao, const QString &Extensao);
    std::function<int()> m_codigo;
    db::LoadedRow m_arquivo;
    // The attachment's date and description bound to that copy.
    ui::RowBinding m_campos_arquivo;
};
