#pragma once
#include "printing/models/objeto_modelo.h"
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QScrollArea;
class TObjetoFolha;

// The designer's sheet: the printable area of a model at screen scale (96
// dpi, 3.78 px per millimetre) with the model's objects on it. Objects sit
// at pixels from the printable area's top-left corner; each kind keeps its
// objects at indices 0 to count - 1, the index being the object's Tag and
// the end of its name.
class TFrImpressao : public QWidget
{
    Q_OBJECT
public:
    // Objects of one kind a model holds (indices 0 to 50).
    static constexpr int Max_Objetos = 51;
    static constexpr double Px_Por_Mm = 3.78;
    static constexpr double Largura_Inteira = 793.7, Altura_Inteira = 1090.52;
    static constexpr double Largura_Meia = 561.26, Altura_Meia = 793.7;

    explicit TFrImpressao(QWidget *parent = nullptr);
    ~TFrImpressao() override;

    QWidget *PaFolha;  // the printable area, parent of every object

    TObjetoFolha *Laudo = nullptr;
    int Qtd_Laudo = 0;
    std::array<TObjetoFolha *, Max_Objetos> Textos{}, Bancos{}, Linhas{}, Figuras{};
    int Qtd_Textos = 0, Qtd_Bancos = 0, Qtd_Linhas = 0, Qtd_Figuras = 0;

    TObjetoFolha *Objeto_Selecionado = nullptr;
    bool Alterado = false;
    bool Arrastando = false;
    int Pega_X = 0, Pega_Y = 0;
    bool Desenhando_Linha = false;
    int Inicio_Linha = 0;

    // The tool in effect, by its word ("SELECAO", "TEXTO", "BANCO",
    // "ESPAÇO", "LINHA", "FIGURA"); the designer keeps it.
    QString Ferramenta = QStringLiteral("SELECAO");
    // The designer's side: make a tool current and show the panels (called
    // with "SELECAO" whenever an object is selected or the selection
    // cleared); the placeholder chosen in the field list; the picture a new
    // figure starts with.
    std::function<void(const QString &)> Muda_Ferramenta;
    std::function<QString()> Campo_Escolhido;
    QString Arquivo_Figura_Vazia;

    // Places and sizes the printable area from the margins (mm) and the
    // sheet size; marks the sheet changed.
    void setaMargens(int Esquerda, int Superior, int Direita, int Inferior, bool Meia_Folha);
    QSize Tamanho_Folha() const;  // the whole sheet, px
    // Where the printed paper ends inside the printable area, px from its
    // top: the full sheet is drawn taller than the paper the documents print
    // on, and what lies below this line does not print. -1: the paper holds
    // the whole area.
    int Fim_Do_Papel() const;

    // ---- objects
    // Each creates one object at the next index of its kind and selects it;
    // nullptr when it could not (the user was told).
    TObjetoFolha *Insere_Laudo(int X, int Y);
    TObjetoFolha *Insere_Texto(int X, int Y, const QString &Caption);
    TObjetoFolha *Insere_Banco(int X, int Y, const QString &Caption);
    TObjetoFolha *Insere_Linha(int X, int Y, int Tamanho);
    TObjetoFolha *Insere_Figura(int X, int Y, const QString &Arquivo, int Escala);
    // A bare object of the kind at the next index at (0, 0), not selected,
    // for a load or a paste; nullptr when the kind is full (told when
    // `Avisa`) or, for the block, when there is one already.
    TObjetoFolha *Cria_Objeto(TipoObjeto Tipo, bool Avisa);

    void Ajusta_Laudo(int Left, int Top, int Width, int Height);
    void Ajusta_Texto(int Indice, int Left, int Top, const QString &Caption);
    void Ajusta_Banco(int Indice, int Left, int Top, const QString &Caption);
    void Ajusta_Linha(int Indice, int Left, int Top, int Tamanho);
    // The scale is applied to the picture the figure carries.
    void Ajusta_Figura(int Indice, int Left, int Top, int Escala);

    void Seleciona(TObjetoFolha *Objeto);
    void Limpa_Selecao();  // hides the mark; "SELECAO" and the margins panel

    void Exclui_Laudo();
    void Exclui_Texto();
    void Exclui_Banco();
    void Exclui_Linha();
    void Exclui_Figura();
    // Removes `Objeto` from its kind, the last of the kind taking its index.
    void Remove(TObjetoFolha *Objeto);

    // Frees every object, every count 0, no selection.
    void Limpa();

    int Quantidade(TipoObjeto Tipo) const;
    // What the sheet's pictures cost decoded for print (pixelsImpressao
    // summed), leaving `Sem` out when given.
    qint64 Pixels_Figuras(const TObjetoFolha *Sem = nullptr) const;
    // What the sheet's pictures come to stored (Bytes_Figura summed), leaving
    // `Sem` out when given.
    qint64 Bytes_Figuras(const TObjetoFolha *Sem = nullptr) const;
    TObjetoFolha *Objeto(TipoObjeto Tipo, int Indice) const;
    // The objects in the order a save stores them: the block, then every
    // TEXTO, BANCO, LINHA and FIGURA, each kind in index order.
    std::vector<TObjetoFolha *> Objetos_Em_Ordem() const;

    // ---- mouse, in the object's or the printable area's pixels
    void myMouseDown(TObjetoFolha *Objeto, QPoint Pos);
    void myMouseMove(TObjetoFolha *Objeto, QPoint Pos);
    void myMouseUp(TObjetoFolha *Objeto, QPoint Pos);
    void PaFolhaMouseDown(QPoint Pos);
    void PaFolhaMouseMove(QPoint Pos);
    void PaFolhaMouseUp(QPoint Pos);

    // The selection mark (a dotted rectangle 5 px around the object).
    QWidget *Marca() const { return m_marca; }

private:
    std::array<TObjetoFolha *, Max_Objetos> *grupo(TipoObjeto tipo);
    int *contagem(TipoObjeto tipo);
    void mudaFerramenta(const QString &palavra);
    void excluiSelecionado(TipoObjeto tipo);
    void ajustaRotulo(TipoObjeto tipo, int indice, int left, int top, const QString &caption);
    void posicionaMarca();

    QScrollArea *m_rolagem;
    QWidget *m_folha;  // the whole sheet, with the printable edge drawn on it
    QWidget *m_marca;
    QWidget *m_fimPapel;
    TObjetoFolha *m_linhaNova = nullptr;
    bool m_meia = false;
};
