/*
 * Shows a model's printable area at screen scale and keeps the objects placed on it. A scroll area
 * holds a grey sheet widget; inside it are the white printable area that parents every object, a
 * selection mark, and a hatched band below where the paper ends. Objects are kept in four fixed
 * arrays by kind plus one block pointer, each kind packed at indices 0 to count - 1; creation and
 * removal keep each object's Tag and name equal to its slot. Presses on the empty area insert
 * according to the current tool word, and presses on objects drag the selection. Edits set
 * Alterado, and every selection change reports "SELECAO" through Muda_Ferramenta.
 */
#include "printing/designer/frimpressao.h"
#include "printing/designer/objeto_folha.h"
#include "platform/report/bandreport.h"
#include "platform/ui/messages.h"
#include <QBuffer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The white printable area: its presses go to the sheet.
class AreaImpressao : public QWidget
{
public:
    AreaImpressao(TFrImpressao *folha, QWidget *parent) : QWidget(parent), m_folha(folha)
    {
        setObjectName(QStringLiteral("PaFolha"));
        // The palette's Window colour is painted only with auto-fill on; without it the sheet's
        // grey would show through.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    // Only a left press inserts an object or clears the selection, while moves and releases are
    // forwarded for any button so that drawing a line can follow the pointer and end.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_folha->PaFolhaMouseDown(e->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *e) override { m_folha->PaFolhaMouseMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_folha->PaFolhaMouseUp(e->position().toPoint()); }

private:
    // This is the designer sheet that receives the presses, not the grey Folha widget that is this
    // area's parent.
    TFrImpressao *m_folha;
};

// The whole sheet, grey around the printable area, whose edge is drawn one
// pixel outside it as a dotted rectangle.
class Folha : public QWidget
{
public:
    explicit Folha(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("Folha")); }
    // Set by the TFrImpressao constructor to the printable area; while it is null only the grey
    // fill is painted.
    QWidget *area = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
        if (area) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            // The dotted edge lands one pixel outside the area on every side: an area at x 37 with
            // width 718 gets its verticals at 36 and 755.
            p.drawRect(area->geometry().adjusted(-1, -1, 0, 0));
        }
    }
};

// Below the paper's edge: hatched, under a dashed line, letting the mouse
// through. Objects may still be dragged there; the print warns about them.
class FimPapel : public QWidget
{
public:
    explicit FimPapel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("FimPapel"));
        // The band is raised above objects on the area, so presses over it must pass through to
        // them or to the area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setToolTip(QStringLiteral("Abaixo desta linha o papel acaba: o que estiver aqui não é impresso."));
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The hatching is partly transparent (alpha 0x50), so objects below the line stay visible.
        p.fillRect(rect(), QBrush(QColor(0xE0, 0x60, 0x60, 0x50), Qt::BDiagPattern));
        p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 1, Qt::DashLine));
        p.drawLine(0, 0, width(), 0);
    }
};

// The selection mark: a dotted rectangle that lets the mouse through.
class MarcaSelecao : public QWidget
{
public:
    explicit MarcaSelecao(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Selecao"));
        // The mark extends 5 px beyond the selected object; if it took the mouse it would swallow
        // presses on the object's edge and around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::blue, 1, Qt::DotLine));
        // Shrinking by one pixel keeps the right and bottom lines inside the widget instead of
        // clipped past its edge.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The picture a new figure shows when the practice has none of its own: a
// light square, so the figure can be placed and then given its file.
QByteArray figuraVaziaPadrao()
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(QColor(0xEE, 0xEE, 0xEE));
    {
        // The painter is scoped so that it finishes before the image is encoded.
        QPainter p(&img);
        p.setPen(Qt::gray);
        p.drawRect(0, 0, 99, 99);
        p.drawLine(0, 0, 99, 99);
        p.drawLine(0, 99, 99, 0);
    }
    QByteArray jpg;
    QBuffer b(&jpg);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 90);
    return jpg;
}

} // namespace

TFrImpressao::TFrImpressao(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frimpressao1"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_rolagem = new QScrollArea(this);
    // With resizing off, the sheet keeps the exact pixel size setaMargens gives it instead of
    // stretching to the viewport.
    m_rolagem->setWidgetResizable(false);
    lay->addWidget(m_rolagem);
    // Built without a parent; setWidget below gives it to the scroll area.
    auto *folha = new Folha(nullptr);
    m_folha = folha;
    PaFolha = new AreaImpressao(this, m_folha);
    folha->area = PaFolha;
    // The mark is a child of the grey sheet, not of the area, so its 5 px halo can reach past the
    // area's edge; posicionaMarca converts coordinates for it.
    m_marca = new MarcaSelecao(m_folha);
    // A child of the area, so its geometry is in area pixels, matching the object coordinates and
    // Fim_Do_Papel.
    m_fimPapel = new FimPapel(PaFolha);
    m_rolagem->setWidget(m_folha);
    setaMargens(10, 10, 10, 10, false);
    // setaMargens marks the sheet changed, so this resets it; a new sheet starts unchanged.
    Alterado = false;
}

TFrImpressao::~TFrImpressao() = default;

QSize TFrImpressao::Tamanho_Folha() const { return m_folha->size(); }

void TFrImpressao::setaMargens(int Esquerda, int Superior, int Direita, int Inferior, bool Meia_Folha)
{
    m_meia = Meia_Folha;
    const double w = Meia_Folha ? Largura_Meia : Largura_Inteira;
    const double h = Meia_Folha ? Altura_Meia : Altura_Inteira;
    // int() truncates: the full sheet becomes 793 x 1090 px and the half sheet 561 x 793.
    m_folha->resize(int(w), int(h));
    // Margins are converted with the fractional sheet size: 10 mm margins on the full sheet give
    // 37.8 px each, an area at (37, 37) of 718 x 1014 px.
    PaFolha->setGeometry(int(std::trunc(Esquerda * Px_Por_Mm)), int(std::trunc(Superior * Px_Por_Mm)),
                         int(std::trunc(w - Esquerda * Px_Por_Mm - Direita * Px_Por_Mm)),
                         int(std::trunc(h - Superior * Px_Por_Mm - Inferior * Px_Por_Mm)));
    // The paper the renderer prints on (Letter; landscape for the half
    // sheet), from the same top margin.
    report::PageSetup papel;
    papel.landscape = Meia_Folha;
    // The paper's height less the top margin gives where the paper ends, measured from the area's
    // top.
    const int fim = int(std::floor(papel.pageSizePx().height() - report::mmToPx(Superior)));
    if (fim < PaFolha->height()) {
        // The band covers from the cut to the area's bottom and is raised above the objects
        // already on the area.
        m_fimPapel->setGeometry(0, fim, PaFolha->width(), PaFolha->height() - fim);
        m_fimPapel->show();
        m_fimPapel->raise();
    } else {
        m_fimPapel->hide();
    }
    // The area may have moved, so the mark is placed again around the selection.
    posicionaMarca();
    m_folha->update();
    Alterado = true;
}

// isHidden rather than isVisible, so the answer is right even before the window is shown.
int TFrImpressao::Fim_Do_Papel() const { return m_fimPapel->isHidden() ? -1 : m_fimPapel->y(); }

std::array<TObjetoFolha *, TFrImpressao::Max_Objetos> *TFrImpressao::grupo(TipoObjeto tipo)
{
    switch (tipo) {
    case TipoObjeto::Texto: return &Textos;
    case TipoObjeto::Banco: return &Bancos;
    case TipoObjeto::Linha: return &Linhas;
    case TipoObjeto::Figura: return &Figuras;
    case TipoObjeto::Espaco: break;
    }
    // The block has no array; callers must treat Espaco apart before dereferencing.
    return nullptr;
}

int *TFrImpressao::contagem(TipoObjeto tipo)
{
    switch (tipo) {
    case TipoObjeto::Texto: return &Qtd_Textos;
    case TipoObjeto::Banco: return &Qtd_Bancos;
    case TipoObjeto::Linha: return &Qtd_Linhas;
    case TipoObjeto::Figura: return &Qtd_Figuras;
    case TipoObjeto::Espaco: break;
    }
    // Espaco maps to Qtd_Laudo, so Quantidade(Espaco) is 0 or 1.
    return &Qtd_Laudo;
}

int TFrImpressao::Quantidade(TipoObjeto Tipo) const { return *const_cast<TFrImpressao *>(this)->contagem(Tipo); }

TObjetoFolha *TFrImpressao::Objeto(TipoObjeto Tipo, int Indice) const
{
    if (Indice < 0 || Indice >= Quantidade(Tipo))
        return nullptr;
    // The check above lets only index 0 through for the block.
    if (Tipo == TipoObjeto::Espaco)
        return Laudo;
    return (*const_cast<TFrImpressao *>(this)->grupo(Tipo))[size_t(Indice)];
}

std::vector<TObjetoFolha *> TFrImpressao::Objetos_Em_Ordem() const
{
    std::vector<TObjetoFolha *> out;
    for (TipoObjeto t : {TipoObjeto::Espaco, TipoObjeto::Texto, TipoObjeto::Banco, TipoObjeto::Linha, TipoObjeto::Figura})
        for (int i = 0; i < Quantidade(t); ++i)
            out.push_back(Objeto(t, i));
    return out;
}

void TFrImpressao::mudaFerramenta(const QString &palavra)
{
    // Stored before the callback runs, so the callback already sees the new tool.
    Ferramenta = palavra;
    if (Muda_Ferramenta)
        Muda_Ferramenta(palavra);
}

TObjetoFolha *TFrImpressao::Cria_Objeto(TipoObjeto Tipo, bool Avisa)
{
    int *qtd = contagem(Tipo);
    if (Tipo == TipoObjeto::Espaco) {
        // At most one block; refused silently whatever Avisa says.
        if (Qtd_Laudo > 0)
            return nullptr;
    } else if (*qtd >= Max_Objetos) {
        // The arrays end at index 50: a 52nd object would have no place.
        if (Avisa)
            ui::Messages::warning(QStringLiteral("Este modelo já possui o máximo de %1 objetos deste tipo.").arg(Max_Objetos));
        return nullptr;
    }
    auto *o = new TObjetoFolha(Tipo, this, PaFolha);
    if (Tipo == TipoObjeto::Espaco) {
        Laudo = o;
        Qtd_Laudo = 1;
        o->dados.caption = QStringLiteral("Espaço que será digitado pelo médico para Exames/Remédios/Textos.");
        // The block gets index 0 with an empty name.
        o->defineIndice(0);
    } else {
        (*grupo(Tipo))[size_t(*qtd)] = o;
        o->defineIndice(*qtd);
        ++*qtd;
    }
    if (Tipo == TipoObjeto::Figura)
        o->lower();  // pictures lie behind every other object
    // A child created after its parent is shown stays hidden until shown.
    o->show();
    return o;
}

TObjetoFolha *TFrImpressao::Insere_Laudo(int X, int Y)
{
    // No warning from Cria_Objeto, since the message below says it instead.
    TObjetoFolha *o = Cria_Objeto(TipoObjeto::Espaco, false);
    if (!o) {
        ui::Messages::error(QStringLiteral("Erro ao inserir campo. Este modelo já possui este campo."));
        // The tool goes back to selection so that the next click on the area does not try again.
        mudaFerramenta(QStringLiteral("SELECAO"));
        return nullptr;
    }
    Ajusta_Laudo(X, Y, 200, 100);
    Seleciona(o);
    return o;
}

TObjetoFolha *TFrImpressao::Insere_Texto(int X, int Y, const QString &Caption)
{
    TObjetoFolha *o = Cria_Objeto(TipoObjeto::Texto, true);
    if (!o)
        return nullptr;
    Ajusta_Texto(o->dados.tag, X, Y, Caption);
    Seleciona(o);
    return o;
}

TObjetoFolha *TFrImpressao::Insere_Banco(int X, int Y, const QString &Caption)
{
    TObjetoFolha *o = Cria_Objeto(TipoObjeto::Banco, true);
    if (!o)
        return nullptr;
    Ajusta_Banco(o->dados.tag, X, Y, Caption);
    Seleciona(o);
    return o;
}

TObjetoFolha *TFrImpressao::Insere_Linha(int X, int Y, int Tamanho)
{
    TObjetoFolha *o = Cria_Objeto(TipoObjeto::Linha, true);
    if (!o)
        return nullptr;
    Ajusta_Linha(o->dados.tag, X, Y, Tamanho);
    // Unlike the other inserts it does not select: PaFolhaMouseUp selects the line once the drag
    // that sizes it ends.
    return o;
}

TObjetoFolha *TFrImpressao::Insere_Figura(int X, int Y, const QString &Arquivo, int Escala)
{
    QByteArray figura;
    try {
        // The configured empty-figure file falls back to the generated square when it does not
        // exist; otherwise reading may raise Escala by the reduction factor.
        if (Arquivo == Arquivo_Figura_Vazia && !QFile::exists(Arquivo))
            figura = figuraVaziaPadrao();
        else
            figura = Figura_Do_Arquivo(Arquivo, &Escala);
    } catch (const ErroEstado &e) {
        ui::Messages::error(e.texto());
        return nullptr;
    }
    if (Quantidade(TipoObjeto::Figura) >= Max_Objetos) {
        // The sheet is known to be full here, so this call only shows the warning and returns
        // nullptr.
        Cria_Objeto(TipoObjeto::Figura, true);  // tells the user
        return nullptr;
    }
    // The model's pictures keep within their budget with this one, known
    // from its header before it is decoded.
    ObjetoModelo nova = ObjetoModelo::Novo(TipoObjeto::Figura);
    nova.helpContext = Escala;
    nova.defineFigura(figura);
    nova.helpKeyword = Arquivo;
    // Pixels are checked first and bytes only if they pass, so the user gets at most one message.
    QString recusa = Recusa_Pixels_Figuras(Pixels_Figuras() + nova.pixelsImpressao());
    if (recusa.isEmpty())
        recusa = Recusa_Bytes_Figuras(Bytes_Figuras() + Bytes_Figura(nova));
    if (!recusa.isEmpty()) {
        ui::Messages::error(recusa);
        return nullptr;
    }
    // The count was checked above, so this cannot fail here.
    TObjetoFolha *o = Cria_Objeto(TipoObjeto::Figura, true);
    o->dados.defineFigura(figura);
    o->dados.helpKeyword = Arquivo;
    Ajusta_Figura(o->dados.tag, X, Y, Escala);
    Seleciona(o);
    return o;
}

void TFrImpressao::Ajusta_Laudo(int Left, int Top, int Width, int Height)
{
    if (!Laudo)
        return;
    Laudo->dados.left = Left;
    Laudo->dados.top = Top;
    Laudo->dados.width = Width;
    Laudo->dados.height = Height;
    Laudo->aplica();
    Alterado = true;
}

void TFrImpressao::ajustaRotulo(TipoObjeto tipo, int indice, int left, int top, const QString &caption)
{
    // An index past the count gives nullptr, and the call does nothing.
    if (TObjetoFolha *o = Objeto(tipo, indice)) {
        o->dados.left = left;
        o->dados.top = top;
        o->dados.caption = caption;
        // For labels aplica recomputes the width and height from the caption and font, so only
        // position and text are set here.
        o->aplica();
        Alterado = true;
    }
}

void TFrImpressao::Ajusta_Texto(int Indice, int Left, int Top, const QString &Caption)
{
    ajustaRotulo(TipoObjeto::Texto, Indice, Left, Top, Caption);
}

void TFrImpressao::Ajusta_Banco(int Indice, int Left, int Top, const QString &Caption)
{
    ajustaRotulo(TipoObjeto::Banco, Indice, Left, Top, Caption);
}

void TFrImpressao::Ajusta_Linha(int Indice, int Left, int Top, int Tamanho)
{
    if (TObjetoFolha *o = Objeto(TipoObjeto::Linha, Indice)) {
        o->dados.left = Left;
        o->dados.top = Top;
        // A line's length is its width; its height is left as it was.
        o->dados.width = Tamanho;
        o->aplica();
        Alterado = true;
    }
}

qint64 TFrImpressao::Pixels_Figuras(const TObjetoFolha *Sem) const
{
    qint64 total = 0;
    for (int i = 0; i < Qtd_Figuras; ++i)
        if (Figuras[i] && Figuras[i] != Sem)
            total += Figuras[i]->dados.pixelsImpressao();
    return total;
}

qint64 TFrImpressao::Bytes_Figuras(const TObjetoFolha *Sem) const
{
    qint64 total = 0;
    for (int i = 0; i < Qtd_Figuras; ++i)
        if (Figuras[i] && Figuras[i] != Sem)
            total += Bytes_Figura(Figuras[i]->dados);
    return total;
}

void TFrImpressao::Ajusta_Figura(int Indice, int Left, int Top, int Escala)
{
    if (TObjetoFolha *o = Objeto(TipoObjeto::Figura, Indice)) {
        o->dados.left = Left;
        o->dados.top = Top;
        // A larger scale that would take the pictures beyond their budget
        // is refused; the figure keeps the scale it had.
        ObjetoModelo escalada = o->dados;
        escalada.helpContext = Escala;
        // Only enlarging is checked, and only against the pixel budget; a smaller or equal scale
        // is always taken.
        const QString recusa = Escala > o->dados.helpContext
                                   ? Recusa_Pixels_Figuras(Pixels_Figuras(o) + escalada.pixelsImpressao())
                                   : QString();
        if (!recusa.isEmpty())
            ui::Messages::error(recusa);
        else
            o->dados.helpContext = Escala;
        o->dados.esticar = true;
        o->aplica();
        Alterado = true;
    }
}

void TFrImpressao::posicionaMarca()
{
    if (!Objeto_Selecionado) {
        m_marca->hide();
        return;
    }
    // The object's geometry is in area pixels; adding the area's position gives sheet pixels for
    // the mark.
    const QRect r = Objeto_Selecionado->geometry().translated(PaFolha->pos());
    // An object at (10, 20) of 50 x 15 on an area at (37, 37) gets a mark at (42, 52) of 60 x 25.
    m_marca->setGeometry(r.adjusted(-5, -5, 5, 5));
    m_marca->setProperty("Hint", Objeto_Selecionado->dados.hint);
    m_marca->raise();
    m_marca->show();
}

void TFrImpressao::Seleciona(TObjetoFolha *Objeto)
{
    Objeto_Selecionado = Objeto;
    posicionaMarca();
    mudaFerramenta(QStringLiteral("SELECAO"));
}

void TFrImpressao::Limpa_Selecao()
{
    Objeto_Selecionado = nullptr;
    posicionaMarca();
    mudaFerramenta(QStringLiteral("SELECAO"));
}

void TFrImpressao::Remove(TObjetoFolha *Objeto)
{
    if (!Objeto)
        return;
    const TipoObjeto tipo = Objeto->tipo();
    if (tipo == TipoObjeto::Espaco) {
        // A block other than the current one is ignored.
        if (Objeto != Laudo)
            return;
        Laudo = nullptr;
        Qtd_Laudo = 0;
    } else {
        auto &g = *grupo(tipo);
        int &qtd = *contagem(tipo);
        const int i = Objeto->dados.tag;
        // An object no longer at its Tag's slot, for example one already removed, is ignored, so a
        // second Remove does nothing.
        if (i < 0 || i >= qtd || g[size_t(i)] != Objeto)
            return;
        // The last of the kind fills the gap, so indices stay 0..count-1.
        const int ultimo = qtd - 1;
        // With a count of 4, removing index 1 moves slot 3 to slot 1, renumbers it 1, clears slot
        // 3 and leaves a count of 3.
        if (i != ultimo) {
            g[size_t(i)] = g[size_t(ultimo)];
            g[size_t(i)]->defineIndice(i);
        }
        g[size_t(ultimo)] = nullptr;
        --qtd;
    }
    if (Objeto_Selecionado == Objeto)
        Objeto_Selecionado = nullptr;
    // Removing the line being drawn ends the drag so that later moves do not touch it.
    if (m_linhaNova == Objeto) {
        m_linhaNova = nullptr;
        Desenhando_Linha = false;
    }
    Objeto->hide();
    // Deletion waits for the event loop, since this may run inside the object's own event handler;
    // detaching it now takes it off the area at once.
    Objeto->deleteLater();
    Objeto->setParent(nullptr);
}

void TFrImpressao::excluiSelecionado(TipoObjeto tipo)
{
    // Only the selected object, and only when it is of the asked kind: Exclui_Texto with a line
    // selected does nothing.
    if (!Objeto_Selecionado || Objeto_Selecionado->tipo() != tipo)
        return;
    Remove(Objeto_Selecionado);
    Alterado = true;
    Limpa_Selecao();
}

void TFrImpressao::Exclui_Laudo() { excluiSelecionado(TipoObjeto::Espaco); }
void TFrImpressao::Exclui_Texto() { excluiSelecionado(TipoObjeto::Texto); }
void TFrImpressao::Exclui_Banco() { excluiSelecionado(TipoObjeto::Banco); }
void TFrImpressao::Exclui_Linha() { excluiSelecionado(TipoObjeto::Linha); }
void TFrImpressao::Exclui_Figura() { excluiSelecionado(TipoObjeto::Figura); }

void TFrImpressao::Limpa()
{
    // The list is built before the arrays are cleared, so every object is reached.
    for (TObjetoFolha *o : Objetos_Em_Ordem()) {
        o->hide();
        o->setParent(nullptr);
        o->deleteLater();
    }
    Laudo = nullptr;
    Qtd_Laudo = 0;
    Textos.fill(nullptr);
    Bancos.fill(nullptr);
    Linhas.fill(nullptr);
    Figuras.fill(nullptr);
    Qtd_Textos = Qtd_Bancos = Qtd_Linhas = Qtd_Figuras = 0;
    Objeto_Selecionado = nullptr;
    m_linhaNova = nullptr;
    Arrastando = Desenhando_Linha = false;
    m_marca->hide();
}

// ---------------------------------------------------------------- mouse

void TFrImpressao::myMouseDown(TObjetoFolha *Objeto, QPoint Pos)
{
    // Under any other tool a press on an object neither drags nor inserts.
    if (Ferramenta != QLatin1String("SELECAO"))
        return;
    // The grab point is in the object's own pixels.
    Pega_X = Pos.x();
    Pega_Y = Pos.y();
    Arrastando = true;
    Seleciona(Objeto);
}

void TFrImpressao::myMouseMove(TObjetoFolha *Objeto, QPoint Pos)
{
    if (!Arrastando || Objeto != Objeto_Selecionado)
        return;
    // Pos is relative to the object, so moving by the offset brings the grab point back under the
    // pointer: grabbed at (5, 3), pointer at (9, 3) moves the object 4 px right.
    Objeto->dados.left += Pos.x() - Pega_X;
    Objeto->dados.top += Pos.y() - Pega_Y;
    Objeto->aplica();
    Alterado = true;
    // This places the mark around the moved object again.
    Seleciona(Objeto);
}

void TFrImpressao::myMouseUp(TObjetoFolha *, QPoint) { Arrastando = false; }

void TFrImpressao::PaFolhaMouseDown(QPoint Pos)
{
    const QString f = Ferramenta;
    if (f == QLatin1String("SELECAO")) {
        // A click on the empty area clears the selection.
        Limpa_Selecao();
    } else if (f == QLatin1String("TEXTO")) {
        Insere_Texto(Pos.x(), Pos.y(), QStringLiteral("Campo Texto"));
    } else if (f == QLatin1String("BANCO")) {
        // Without a field-list callback the new field starts with an empty caption.
        Insere_Banco(Pos.x(), Pos.y(), Campo_Escolhido ? Campo_Escolhido() : QString());
    } else if (f == QStringLiteral("ESPAÇO")) {
        Insere_Laudo(Pos.x(), Pos.y());
    } else if (f == QLatin1String("FIGURA")) {
        Insere_Figura(Pos.x(), Pos.y(), Arquivo_Figura_Vazia, 100);
    } else if (f == QLatin1String("LINHA")) {
        // The line starts 1 px wide at the click; Inicio_Linha keeps its anchor x for the drag.
        m_linhaNova = Insere_Linha(Pos.x(), Pos.y(), 1);
        if (m_linhaNova) {
            Desenhando_Linha = true;
            Inicio_Linha = Pos.x();
        }
    }
}

void TFrImpressao::PaFolhaMouseMove(QPoint Pos)
{
    if (!Desenhando_Linha || !m_linhaNova)
        return;
    // Lines are horizontal: only the x of the pointer counts.
    Ajusta_Linha(m_linhaNova->dados.tag, std::min(Pos.x(), Inicio_Linha), m_linhaNova->dados.top,
                 std::abs(Pos.x() - Inicio_Linha));
}

void TFrImpressao::PaFolhaMouseUp(QPoint)
{
    if (!Desenhando_Linha)
        return;
    // Cleared before selecting, so later moves stop resizing the line.
    Desenhando_Linha = false;
    TObjetoFolha *l = m_linhaNova;
    m_linhaNova = nullptr;
    if (l)
        Seleciona(l);
}
