/*
 * Builds the patient page's two panels: a photo viewer stepping through the patient's photograph
 * codes, and a grid of attached files with a date and description editor. Photographs come from
 * DmFotos as a list of codes; Foto_Atual indexes that list, and every step, add or delete changes
 * it, then calls Abrir_Foto and Atualiza_Label in that order. Attachments live in
 * DmPacientes->Qy_arquivos, whose current row is the one that Alterar, Excluir and Abrir act on. A
 * new photo or attachment is registered with pendentes before its file is written, and its row is
 * committed only once the file is in place. Any file is opened through Abrir_Arquivo, which asks
 * first about anything not recognised as a document or picture.
 */
#include "patients/fotos/fotos_arquivos.h"
#include "core/family/editdialog.h"
#include "core/futil/futil.h"
#include "core/session/sessao.h"
#include "patients/dmpacientes.h"
#include "patients/fotos/captura.h"
#include "patients/fotos/dmfotos.h"
#include "patients/fotos/pendentes.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"
#include "platform/ui/pictures.h"
#include "platform/db/transaction.h"
#include "platform/os/regularfile.h"
#include "platform/db/query.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/fieldstate.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/props.h"
#include "platform/ui/switches.h"
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Decodes the UTF-8 literals holding accented message text into QString.
QString U(const char *s) { return QString::fromUtf8(s); }

// Abrir_Foto appends a file name straight onto this folder, with no separator added.
QString pastaDados() { return session().Pasta_Dados(); }

// A click on the picture opens its file.
class Imagem : public QLabel
{
public:
    using QLabel::QLabel;
    // Set by the constructor; while empty, a press does nothing.
    std::function<void()> aoClicar;

protected:
    // Fires on the press of any mouse button, not on release.
    void mousePressEvent(QMouseEvent *) override
    {
        if (aoClicar)
            aoClicar();
    }
};

// Shared by Problema_Foto, adicionar_foto and Anexa, so every refusal of a picture reads the same.
const char *const kNaoFoto = "O arquivo escolhido não é uma foto que o sistema consiga abrir.";
const char *const kErroCopia = "Erro ao copiar o arquivo para o sistema.";

} // namespace

// Codigo is called again each time codigo() is needed, so the page follows the patient's code once
// the patient is first saved.
TFotos_Arquivos::TFotos_Arquivos(std::function<int()> Codigo, QWidget *parent)
    : QWidget(parent), m_codigo(std::move(Codigo))
{
    setObjectName(QStringLiteral("Fotos_Arquivos"));
    Cria_DmFotos();
    auto *layout = new QHBoxLayout(this);

    // ---- " Fotos "
    auto *gf = new QGroupBox(QStringLiteral(" Fotos "), this);
    gf->setObjectName(QStringLiteral("GbFotos"));
    auto *vf = new QVBoxLayout(gf);
    auto *caixa = new QWidget(gf);
    // The label sits at the top-left of a fixed 360 x 270 box, and Abrir_Foto only resizes the
    // label, so a smaller picture leaves the box blank around it without moving the layout.
    caixa->setFixedSize(360, 270);
    auto *img = new Imagem(caixa);
    im = img;
    im->setObjectName(QStringLiteral("im"));
    im->setGeometry(0, 0, 360, 270);
    // The whole pixmap is stretched to whatever size Abrir_Foto gives the label, so the image
    // itself is never rescaled.
    im->setScaledContents(true);
    im->setCursor(Qt::PointingHandCursor);
    img->aoClicar = [this] { imClick(); };
    vf->addWidget(caixa, 0, Qt::AlignHCenter);
    auto *barra = new QHBoxLayout;
    // A nonzero tag is set on the button; tag 2 marks the buttons that write, while the stepping
    // buttons get 0 and stay usable.
    auto botao = [this, barra, gf](const QString &texto, const char *nome, int tag) {
        auto *b = new ui::BitBtn(texto, gf);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        if (tag)
            ui::setTag(b, tag);
        barra->addWidget(b);
        return b;
    };
    BtAnterior = botao(QStringLiteral("<"), "BtAnterior", 0);
    ui::setHint(BtAnterior, QStringLiteral("Retroceder"));
    lb = new QLabel(QStringLiteral("0 / 0"), gf);
    lb->setObjectName(QStringLiteral("lb"));
    barra->addWidget(lb);
    BtProximo = botao(QStringLiteral(">"), "BtProximo", 0);
    ui::setHint(BtProximo, U("Avançar"));
    BtAdicionar = botao(QStringLiteral("Adic."), "BtAdicionar", 2);
    // This button has an icon only, so its hint is its only name.
    BtExcluir_Foto = botao(QString(), "BtExcluir_Foto", 2);
    BtExcluir_Foto->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui::setHint(BtExcluir_Foto, QStringLiteral("Excluir foto"));
    BtCapturar = botao(QStringLiteral("Capturar"), "BtCapturar", 2);
    vf->addLayout(barra);
    vf->addStretch(1);
    layout->addWidget(gf);
    connect(BtAnterior, &QPushButton::clicked, this, ui::guarded(this, &TFotos_Arquivos::BtAnteriorClick));
    connect(BtProximo, &QPushButton::clicked, this, ui::guarded(this, &TFotos_Arquivos::BtProximoClick));
    connect(BtAdicionar, &QPushButton::clicked, this, ui::guarded(this, &TFotos_Arquivos::BtAdicionarClick));
    connect(BtExcluir_Foto, &QPushButton::clicked, this, ui::guarded(this, &TFotos_Arquivos::BtExcluir_FotoClick));
    connect(BtCapturar, &QPushButton::clicked, this, ui::guarded(this, &TFotos_Arquivos::BtCapturarClick));
    // At construction the list is empty and Foto_Atual is -1, so this shows "0 / 0" and turns
    // stepping and the trash off.
    Atualiza_Label();

    // ---- " Arquivos "
    auto *ga = new QGroupBox(QStringLiteral(" Arquivos "), this);
    ga->setObjectName(QStringLiteral("GbArquivos"));
    auto *g = new QGridLayout(ga);
    g->addWidget(new QLabel(QStringLiteral("Data:"), ga), 0, 0);
    EdArquivo_Data = new ui::DateEdit(ga);
    EdArquivo_Data->setObjectName(QStringLiteral("EdArquivo_Data"));
    g->addWidget(EdArquivo_Data, 0, 1);
    g->addWidget(new QLabel(U("Descrição:"), ga), 0, 2);
    EdArquivo_Descricao = new QLineEdit(ga);
    EdArquivo_Descricao->setObjectName(QStringLiteral("EdArquivo_Descricao"));
    // Fifty characters at most.
    EdArquivo_Descricao->setMaxLength(50);
    Maiusculas(EdArquivo_Descricao);
    g->addWidget(EdArquivo_Descricao, 0, 3);
    if (DmDB)
        m_campos_arquivo.setDatabase(&DmDB->Db);
    // The edits are tied to the DATA and DESCRICAO columns of m_arquivo, with the names the user
    // sees in messages.
    m_campos_arquivo.bind(&m_arquivo, QStringLiteral("DATA"), EdArquivo_Data, QStringLiteral("Data"));
    m_campos_arquivo.bind(&m_arquivo, QStringLiteral("DESCRICAO"), EdArquivo_Descricao, U("Descrição"));
    auto *ba = new QHBoxLayout;
    auto botaoA = [ga, ba](const char *texto, const char *nome) {
        auto *b = new ui::BitBtn(QString::fromUtf8(texto), ga);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        ba->addWidget(b);
        return b;
    };
    BtIncluir = botaoA("Incluir", "BtIncluir");
    BtAlterar = botaoA("Alterar", "BtAlterar");
    BtExcluir = botaoA("Excluir", "BtExcluir");
    // They write: disabled on the read-only copy.
    for (ui::BitBtn *b : {BtIncluir, BtAlterar, BtExcluir})
        ui::setTag(b, 2);
    BtAbrir = botaoA("Abrir", "BtAbrir");
    // The form's own confirm button is "Alterar" too: these say what they
    // act on, to a screen reader and to whatever finds a button by name.
    const struct { ui::BitBtn *b; const char *nome; } nomes[] = {
        {BtIncluir, "Incluir arquivo"}, {BtAlterar, "Alterar arquivo"},
        {BtExcluir, "Excluir arquivo"}, {BtAbrir, "Abrir arquivo"}};
    for (const auto &n : nomes) {
        n.b->setAccessibleName(QString::fromUtf8(n.nome));
        n.b->setToolTip(QString::fromUtf8(n.nome));
    }
    ba->addStretch(1);
    g->addLayout(ba, 1, 0, 1, 4);
    grid_arquivos = new ui::DataGrid(ga);
    grid_arquivos->setObjectName(QStringLiteral("grid_arquivos"));
    // The date first, then what the file is.
    grid_arquivos->queryModel()->setColumnFields({QStringLiteral("DATA"), QStringLiteral("DESCRICAO")});
    // With the header hidden, the last section stretches so the description fills the grid's
    // width.
    grid_arquivos->horizontalHeader()->hide();
    grid_arquivos->horizontalHeader()->setStretchLastSection(true);
    grid_arquivos->installEventFilter(this);
    g->addWidget(grid_arquivos, 2, 0, 1, 4);
    layout->addWidget(ga, 1);
    connect(BtIncluir, &QPushButton::clicked, this, ui::guarded([this] { Incluir_Alterar(false); }));
    connect(BtAlterar, &QPushButton::clicked, this, ui::guarded([this] { Incluir_Alterar(true); }));
    connect(BtExcluir, &QPushButton::clicked, this, ui::guarded(this, &TFotos_Arquivos::BtExcluirClick));
    connect(BtAbrir, &QPushButton::clicked, this, ui::guarded(this, &TFotos_Arquivos::BtAbrirClick));
    connect(grid_arquivos, &QAbstractItemView::clicked, this, ui::guarded(this, &TFotos_Arquivos::grid_arquivosClick));
    connect(grid_arquivos, &QAbstractItemView::doubleClicked, this, ui::guarded(this, &TFotos_Arquivos::BtAbrirClick));
    // They act on the chosen attachment: off while the list has none.
    for (ui::BitBtn *b : {BtAlterar, BtExcluir, BtAbrir})
        grid_arquivos->addRowButton(b);
    // The Delete key acts only while the grid has focus, and it reaches the same handler as the
    // button, which checks whether the button is enabled.
    auto *del = new QAction(grid_arquivos);
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetShortcut);
    grid_arquivos->addAction(del);
    connect(del, &QAction::triggered, this, ui::guarded(this, &TFotos_Arquivos::BtExcluirClick));
}

// ---- photographs

void TFotos_Arquivos::Atualiza_fotos()
{
    if (FUtil && window())
        FUtil->Carrega_Local_Config(window());
    // After reloading, the first photograph is shown and Foto_Atual is set to 0. With no
    // photographs, -10 hides the box and Foto_Atual is -1.
    Lista_Fotos = DmFotos->Lista(codigo());
    Foto_Atual = Lista_Fotos.isEmpty() ? -1 : 0;
    Abrir_Foto(Lista_Fotos.isEmpty() ? -10 : Lista_Fotos.first());
    Atualiza_Label();
}

void TFotos_Arquivos::Atualiza_Label()
{
    // The index is zero-based, so the first of three photographs reads "1 / 3", and -1 with none
    // reads "0 / 0".
    lb->setText(QStringLiteral("%1 / %2").arg(Foto_Atual + 1).arg(Lista_Fotos.size()));
    // Stepping and the trash act on the photograph shown: off while there is none.
    for (ui::BitBtn *b : {BtAnterior, BtProximo, BtExcluir_Foto})
        ui::setOffFor(b, ui::kOffNoRow, Lista_Fotos.isEmpty());
}

void TFotos_Arquivos::Abrir_Foto(int Codigo)
{
    // The code -10 stands for no photograph at all.
    if (Codigo == -10) {
        im->clear();
        im->hide();
        return;
    }
    QString arquivo = TDmFotos::Arquivo_Foto(Codigo);
    // A photograph whose file is gone shows erro.jpg from the data folder, not an empty box.
    if (!QFile::exists(arquivo))
        arquivo = pastaDados() + QStringLiteral("erro.jpg");
    QImageReader leitor(arquivo);
    // Applies the orientation stored in the picture's metadata, so a rotated camera shot shows
    // upright.
    leitor.setAutoTransform(true);
    const QImage imagem = leitor.read();
    int W = imagem.width(), H = imagem.height();
    // Shrunk to the 360 x 270 box, keeping its proportions, as the strip
    // always showed it.
    if (W > 360) {
        // Cuts H by the percentage by which W exceeds 360, with integer truncation. For 720 x 540
        // that percentage is 50, giving 360 x 270. For 400 x 600 it is 10, giving 360 x 540, and
        // the next step then cuts W by 50% to give 180 x 270.
        H = H - int(H * ((W * 100.0 - 36000) / W) / 100);
        W = 360;
    }
    if (H > 270) {
        W = W - int(W * ((H * 100.0 - 27000) / H) / 100);
        H = 270;
    }
    // The full decoded image is set; the label's scaled contents fit it into W x H.
    im->setPixmap(QPixmap::fromImage(imagem));
    // If even erro.jpg does not decode, the image is null and the label becomes 0 x 0.
    im->resize(W, H);
    im->show();
}

QString TFotos_Arquivos::Problema_Foto(const QString &Arquivo)
{
    QByteArray dados;
    // Reads the file once, up to Limite_Bytes_Foto, and maps each outcome to the user's words.
    switch (os::readRegularFile(Arquivo, Limite_Bytes_Foto, &dados)) {
    case os::FileRead::Ok:
        return Problema_Dados_Foto(dados);
    case os::FileRead::NotRegular:
        return U(kNaoFoto);
    case os::FileRead::TooLarge:
        return Mensagem_Foto_Grande();
    default:
        return QString();  // the copy says it could not be made
    }
}

QString TFotos_Arquivos::Mensagem_Foto_Grande()
{
    // 64 MiB divided by 1 MiB gives "mais de 64 MB".
    return U("A foto escolhida é grande demais (mais de %1 MB).").arg(Limite_Bytes_Foto / (1024 * 1024));
}

QString TFotos_Arquivos::Problema_Dados_Foto(const QByteArray &Dados)
{
    // The size comes from the header, before anything is decoded: a picture
    // beyond the budget is refused without ever being held in memory.
    QBuffer buffer;
    buffer.setData(Dados);
    // The reader works on the bytes already read, so the file is never opened a second time.
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    // Only the header is parsed here; nothing is decoded yet.
    const QSize tamanho = leitor.size();
    if (!leitor.canRead() || !tamanho.isValid())
        return U(kNaoFoto);
    // Widened to qint64 because 50000 x 50000 would overflow int. The test is strictly greater, so
    // 6000 x 4000 (exactly 24 megapixels) passes and 6001 x 4000 is refused.
    if (qint64(tamanho.width()) * tamanho.height() > Limite_Pixels_Foto)
        return U("A foto escolhida é grande demais (%1 x %2 pixels); o limite é de %3 megapixels.")
            .arg(tamanho.width())
            .arg(tamanho.height())
            .arg(Limite_Pixels_Foto / 1000000);
    // Qt decodes a cut picture as far as it goes, greys the rest and calls
    // it a success: the bytes must reach their format's end as well.
    if (leitor.read().isNull() || !ui::pictureReachesItsEnd(Dados))
        return U(kNaoFoto);
    // An empty string means the bytes may be kept.
    return QString();
}

bool TFotos_Arquivos::adicionar_foto(const QString &Arquivo)
{
    // Only a regular file that decodes is a photograph: a FIFO named ".jpg"
    // is never waited on, a link to a device never read from, a text file,
    // a truncated or a huge picture never kept. It is read once, and what
    // was checked is what is stored.
    QByteArray dados;
    QString erro;
    QString problema;
    // The error text is filled only so that the default branch can log it.
    switch (os::readRegularFile(Arquivo, Limite_Bytes_Foto, &dados, &erro)) {
    case os::FileRead::Ok:
        problema = Problema_Dados_Foto(dados);
        break;
    case os::FileRead::NotRegular:
        problema = U(kNaoFoto);
        break;
    case os::FileRead::TooLarge:
        problema = Mensagem_Foto_Grande();
        break;
    // Any other read failure is logged with its detail but shown as a copy error.
    default:
        qWarning("photo %s: %s", qPrintable(Arquivo), qPrintable(erro));
        problema = U(kErroCopia);
        break;
    }
    if (!problema.isEmpty()) {
        ui::Messages::error(problema, window());
        return false;
    }
    // A saved patient's photograph is kept at once, whatever the form's
    // later answer; an unsaved patient's waits, private, for its first save.
    // Either way the row is committed only once its file is in place, and
    // the file is recorded first, so a program killed in between leaves
    // nothing the next start does not remove.
    const bool ja = codigo() > 0;
    QString destino;
    bool colocado = false;
    int cod = -1;
    try {
        // The lambda receives the new row's code and reports whether the file was placed. A
        // negative result means nothing was kept.
        cod = DmFotos->Insere_Com_Arquivo(codigo(), ja, [&](int c) {
            destino = TDmFotos::Arquivo_Foto(c);
            // Registered before writing, so a crash after the write still leaves a record of the
            // file.
            if (!pendentes::Registra(pendentes::Tipo::Foto, c, destino))
                return false;
            // A file of that name can only be a leftover of an old row: the
            // new row owns the name, so the new file replaces it.
            colocado = os::placeNewFile(destino, dados, &erro);
            if (!colocado)
                qWarning("photo %s: %s", qPrintable(destino), qPrintable(erro));
            return colocado;
        });
    } catch (...) {
        // An exception after the file was written removes it before rethrowing, so no file
        // outlives its missing row.
        if (colocado)
            QFile::remove(destino);
        throw;
    }
    if (cod < 0) {
        ui::Messages::error(U(kErroCopia), window());
        return false;
    }
    // A saved patient's row is already committed, so the record is dropped. An unsaved patient's
    // file is handed to the form, whose rollback removes it.
    if (ja)
        pendentes::Esquece(destino);
    else
        DmPacientes->Arquivo_Pendente(destino);
    // The new photograph becomes the one shown: with two already there, Foto_Atual becomes 2 and
    // the label reads "3 / 3".
    Lista_Fotos.append(cod);
    Foto_Atual = Lista_Fotos.size() - 1;
    Abrir_Foto(cod);
    Atualiza_Label();
    return true;
}

void TFotos_Arquivos::BtAnteriorClick()
{
    // On the first photograph (0), or with none (-1), nothing happens.
    if (Foto_Atual > 0) {
        --Foto_Atual;
        Abrir_Foto(Lista_Fotos[Foto_Atual]);
        Atualiza_Label();
    }
}

void TFotos_Arquivos::BtProximoClick()
{
    // On the last photograph, or with none, nothing happens.
    if (Foto_Atual >= 0 && Foto_Atual + 1 < Lista_Fotos.size()) {
        ++Foto_Atual;
        Abrir_Foto(Lista_Fotos[Foto_Atual]);
        Atualiza_Label();
    }
}

void TFotos_Arquivos::BtAdicionarClick()
{
    // The filter only narrows the dialog; whether the file is kept is still decided by its content
    // in adicionar_foto.
    const QString filtro = QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg)");
    // Tests can replace the dialog through Escolhe_Foto.
    const QString arquivo = Escolhe_Foto ? Escolhe_Foto(this, filtro)
                                         : ui::openFileName(this, QString(), filtro);
    if (!arquivo.isEmpty())
        adicionar_foto(arquivo);
}

void TFotos_Arquivos::BtExcluir_FotoClick()
{
    // Guards the Delete path, which can run even when the button is off.
    if (Foto_Atual < 0 || Lista_Fotos.isEmpty())
        return;
    if (ui::Messages::show(U("Você realmente deseja excluir esta foto?"), ui::MsgType::Confirmation,
                           ui::BtnYes | ui::BtnNo, window()) != ui::ModalResult::Yes)
        return;
    DmFotos->Exclui(Lista_Fotos[Foto_Atual]);
    Lista_Fotos.removeAt(Foto_Atual);
    // Deleting the last entry moves back one: with three photographs, deleting index 2 leaves
    // Foto_Atual 1 ("2 / 2"). Deleting the only one gives -1, which hides the box.
    if (Foto_Atual >= Lista_Fotos.size())
        --Foto_Atual;
    Abrir_Foto(Foto_Atual >= 0 ? Lista_Fotos[Foto_Atual] : -10);
    Atualiza_Label();
}

void TFotos_Arquivos::BtCapturarClick()
{
    // Captured pictures go through adicionar_foto, so they pass the same checks and storage as a
    // chosen file.
    auto *captura = new TFCaptura([this](const QString &f) { return adicionar_foto(f); }, window());
    Mostra_Modal(captura);
    // Deleted as soon as Mostra_Modal returns, so the callback holding this cannot outlive the
    // call.
    delete captura;
}

void TFotos_Arquivos::imClick()
{
    // Opens the stored file of the photograph shown, even when the box is showing erro.jpg in its
    // place.
    if (Foto_Atual >= 0 && Foto_Atual < Lista_Fotos.size())
        Abrir_Arquivo(TDmFotos::Arquivo_Foto(Lista_Fotos[Foto_Atual]), window());
}

// ---- attachments

void TFotos_Arquivos::limpa_campos_arquivo()
{
    // A fresh attachment defaults to today's date and a blank description.
    EdArquivo_Data->setDate(QDate::currentDate());
    EdArquivo_Descricao->clear();
}

void TFotos_Arquivos::Atualiza_arquivos()
{
    db::Query &q = DmPacientes->Qy_arquivos;
    QVariant anterior;
    // Remembers the current row's key so the same attachment stays chosen after the query reopens.
    if (q.active() && !q.isEmpty())
        anterior = q.field(QStringLiteral("COD_ARQUIVO")).value();
    q.close();
    q.setParam(QStringLiteral("cod_paciente"), codigo());
    q.open();
    // The grid is attached to the query only the first time.
    if (grid_arquivos->query() != &q)
        grid_arquivos->setQuery(&q);
    // If the remembered row is gone, or there was none, the first row becomes current.
    if (!anterior.isValid() || !q.locate(QStringLiteral("COD_ARQUIVO"), anterior))
        q.first();
    grid_arquivos->reset();
}

int TFotos_Arquivos::arquivoSelecionado(QString *Extensao) const
{
    db::Query &q = DmPacientes->Qy_arquivos;
    // Returns -1 when the list is closed or empty; Extensao is then left untouched.
    if (!q.active() || q.isEmpty())
        return -1;
    if (Extensao)
        *Extensao = q.field(QStringLiteral("EXTENSAO")).asString();
    return q.field(QStringLiteral("COD_ARQUIVO")).asInteger();
}

db::LoadedRow &TFotos_Arquivos::arquivoCarregado(int Codigo)
{
    // Looks at the key column COD_ARQUIVO of the kept copy.
    const bool mesmo = !m_arquivo.isEmpty() && m_arquivo.key().value(0).second.toInt() == Codigo;
    // The copy is reused only when it is the same row and still holds conflicts from a refusal.
    // Otherwise it is rebuilt from the list's current row.
    if (mesmo && !m_arquivo.conflicts().isEmpty())
        return m_arquivo;
    // The list's current row is the chosen one (arquivoSelecionado).
    const db::Query &q = DmPacientes->Qy_arquivos;
    m_arquivo = db::LoadedRow(QStringLiteral("ARQUIVOS"), {{QStringLiteral("COD_ARQUIVO"), Codigo}});
    // Only these two columns are loaded, as the list shows them. The alteration is conditional on
    // these values.
    for (const char *coluna : {"DESCRICAO", "DATA"})
        m_arquivo.load(QLatin1String(coluna), q.field(QLatin1String(coluna)).value());
    return m_arquivo;
}

void TFotos_Arquivos::limpaMarcasArquivo()
{
    m_campos_arquivo.showMarks();
}

void TFotos_Arquivos::mostraRecusaArquivo(const db::ChangedElsewhere &Recusa)
{
    const QString assunto = QStringLiteral("Este anexo");
    // What is stored now shows in the list, the chosen row kept.
    Atualiza_arquivos();
    if (Recusa.deleted()) {
        // A row deleted elsewhere leaves no copy to compare against.
        m_arquivo = db::LoadedRow();
        limpaMarcasArquivo();
        m_campos_arquivo.tellRefusal(db::RowWrite::Deleted, assunto, window());
        return;
    }
    // What was typed stays; what is stored there is told beside it, and
    // what only the other workstation changed shows as stored there.
    m_campos_arquivo.showRefreshed();
    m_campos_arquivo.tellRefusal(db::RowWrite::ChangedElsewhere, assunto, window());
}

void TFotos_Arquivos::grid_arquivosClick()
{
    db::Query &q = DmPacientes->Qy_arquivos;
    if (!q.active() || q.isEmpty())
        return;
    // A row picked again: its alteration counts from what it shows now.
    m_arquivo = db::LoadedRow();
    limpaMarcasArquivo();
    const QDate d = q.field(QStringLiteral("DATA")).asDate();
    // A row with no stored date clears the edit rather than keeping the previous one.
    if (d.isValid())
        EdArquivo_Data->setDate(d);
    else
        EdArquivo_Data->clear();
    EdArquivo_Descricao->setText(q.field(QStringLiteral("DESCRICAO")).asString());
}

void TFotos_Arquivos::Incluir_Alterar(bool Alterar)
{
    const QDate data = EdArquivo_Data->date();
    // A valid date, then a description that is not blank once trimmed, are both required before
    // either branch runs.
    if (FUtil->Alerta(!data.isValid(), U("Data inválida."), ui::MsgType::Information, EdArquivo_Data))
        return;
    const QString descricao = EdArquivo_Descricao->text().trimmed();
    if (FUtil->Alerta(descricao.isEmpty(), U("Você deve informar o exame."), ui::MsgType::Information,
                      EdArquivo_Descricao))
        return;
    if (Alterar) {
        // With an empty list this returns silently.
        const int cod = arquivoSelecionado();
        if (cod < 0)
            return;
        try {
            // The loaded copy goes with the update, so it is refused if the row changed since it
            // was shown.
            DmPacientes->Insere_Altera_Arquivo(true, cod, codigo(), data, descricao, QString(), false,
                                               &arquivoCarregado(cod));
        } catch (const db::ChangedElsewhere &recusa) {
            mostraRecusaArquivo(recusa);
            return;
        }
        // After a successful write, the copy is dropped so the next alteration reloads the row.
        m_arquivo = db::LoadedRow();
        limpaMarcasArquivo();
    } else {
        // Tests can replace the dialog through Escolhe_Arquivo.
        const QString arquivo = Escolhe_Arquivo ? Escolhe_Arquivo(this) : ui::openFileName(this, QString(), QString());
        if (arquivo.isEmpty())
            return;
        const QFileInfo info(arquivo);
        // Stops for a missing path or a folder.
        if (FUtil->Alerta(!info.isFile(), U("Não foi encontrado o arquivo informado."), ui::MsgType::Information,
                          nullptr))
            return;
        // The extension names the stored file: one that could not name it
        // safely is not kept (the file is stored without one).
        QString extensao = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
        if (!TDmPacientes::Extensao_Valida(extensao))
            extensao.clear();
        // As a photograph: a saved patient's attachment is kept at once, its
        // row committed only once the file is in place.
        if (!Anexa(arquivo, data, descricao, extensao))
            return;
    }
    // Runs after either branch succeeds: the fields reset, the list reopens on the same row, and
    // focus returns to the date.
    limpa_campos_arquivo();
    Atualiza_arquivos();
    FUtil->Focus_Component(EdArquivo_Data);
}

bool TFotos_Arquivos::Anexa(const QString &Arquivo, const QDate &Data, const QString &Descricao,
                            const QString &Extensao)
{
    const bool ja = codigo() > 0;
    QString destino, erro;
    bool colocado = false;
    // Stays Failed if coloca never reaches the copy, for example when registration fails, so the
    // message falls back to the copy error.
    os::FileRead lido = os::FileRead::Failed;
    const auto coloca = [&](int c) {
        destino = TDmPacientes::Arquivo_Anexo(c, Extensao);
        // The result of mkpath is not checked; a folder that cannot be made shows up as a failed
        // copy.
        QDir().mkpath(QFileInfo(destino).absolutePath());
        if (!pendentes::Registra(pendentes::Tipo::Anexo, c, destino))
            return false;
        // A source beyond Limite_Bytes_Anexo (1024 MB) is reported as TooLarge, and one that is
        // not a regular file as NotRegular.
        lido = os::copyRegularFile(Arquivo, destino, Limite_Bytes_Anexo, &erro);
        colocado = lido == os::FileRead::Ok;
        if (!colocado)
            qWarning("attachment %s: %s", qPrintable(Arquivo), qPrintable(erro));
        return colocado;
    };
    const Valores_Registro valores{{QStringLiteral("COD_PACIENTE"), codigo()},
                                   {QStringLiteral("DESCRICAO"), Descricao},
                                   {QStringLiteral("DATA"), Valor_Data(Data)},
                                   {QStringLiteral("EXTENSAO"), Extensao}};
    bool feito = false;
    try {
        if (ja) {
            // On a short transaction of its own (nothing of the form's
            // pending rows goes with it), committed after the copy.
            db::Transaction tr(&DmDB->Db);
            tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
            db::Query q(&tr);
            // The insert statement is copied from Qy_ins_arquivo so that it runs on this
            // transaction instead of the form's.
            q.setName(DmPacientes->Qy_ins_arquivo.name());
            q.setSql(DmPacientes->Qy_ins_arquivo.sqlText());
            tr.start();
            const int cod = TDmPacientes::writeChildRow(q, false, -1, QStringLiteral("COD_ARQUIVO"), valores);
            feito = coloca(cod);
            // Commits only once the file is placed; otherwise it rolls back so that no row exists
            // without its file.
            if (feito)
                tr.commit();
            else
                tr.rollback();
        } else {
            // An unsaved patient's row goes into the form's pending work through its own query.
            const int cod = TDmPacientes::writeChildRow(DmPacientes->Qy_ins_arquivo, false, -1,
                                                        QStringLiteral("COD_ARQUIVO"), valores);
            feito = coloca(cod);
            if (!feito)
                TDmPacientes::writeChildRow(DmPacientes->Qy_del_arquivo, true, cod, QStringLiteral("COD_ARQUIVO"), {});
        }
    } catch (...) {
        // As in adicionar_foto, an exception after the copy removes the file before rethrowing.
        if (colocado)
            QFile::remove(destino);
        throw;
    }
    // The message depends on the read outcome; any other failure shows the copy error.
    if (!feito) {
        if (lido == os::FileRead::NotRegular)
            ui::Messages::error(U("O arquivo informado não é um arquivo comum (é uma pasta, um dispositivo ou um "
                                  "canal) e não pode ser anexado."),
                                window());
        else if (lido == os::FileRead::TooLarge)
            ui::Messages::error(U("O arquivo informado é grande demais para ser anexado (o limite é de %1 MB).")
                                    .arg(Limite_Bytes_Anexo / (1024 * 1024)),
                                window());
        else
            ui::Messages::error(U(kErroCopia), window());
        // The list reopens even on failure, since a row may have been written and then removed.
        Atualiza_arquivos();
        return false;
    }
    // Same hand-over as for a photograph: a saved patient's record is dropped, an unsaved
    // patient's file is handed to the form.
    if (ja)
        pendentes::Esquece(destino);
    else
        DmPacientes->Arquivo_Pendente(destino);
    return true;
}

void TFotos_Arquivos::BtExcluirClick()
{
    // Delete in the grid acts only as far as the button may.
    if (!BtExcluir->isEnabled())
        return;
    QString extensao;
    // The extension is passed along with the code because the stored file's name depends on both.
    const int cod = arquivoSelecionado(&extensao);
    if (cod < 0)
        return;
    if (ui::Messages::show(U("Você realmente deseja excluir este arquivo?"), ui::MsgType::Confirmation,
                           ui::BtnYes | ui::BtnNo, window()) != ui::ModalResult::Yes)
        return;
    DmPacientes->deleta_arquivo(cod, extensao);
    limpa_campos_arquivo();
    Atualiza_arquivos();
}

void TFotos_Arquivos::BtAbrirClick()
{
    QString extensao;
    const int cod = arquivoSelecionado(&extensao);
    if (cod < 0)
        return;
    // An empty name means the stored extension was refused, so nothing is opened.
    const QString arquivo = TDmPacientes::Arquivo_Anexo(cod, extensao);
    if (arquivo.isEmpty()) {
        ui::Messages::error(U("O arquivo anexado tem uma extensão inválida e não será aberto."), window());
        return;
    }
    Abrir_Arquivo(arquivo, window());
}

bool TFotos_Arquivos::Abre_Sem_Perguntar(const QString &Arquivo)
{
    // Lowercase suffixes of documents and pictures; anything else is asked about before it opens.
    static const QStringList seguros{
        QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("rtf"),  QStringLiteral("doc"),
        QStringLiteral("docx"), QStringLiteral("odt"),  QStringLiteral("xls"),  QStringLiteral("xlsx"),
        QStringLiteral("ods"),  QStringLiteral("csv"),  QStringLiteral("ppt"),  QStringLiteral("pptx"),
        QStringLiteral("odp"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"),  QStringLiteral("bmp"),  QStringLiteral("tif"),  QStringLiteral("tiff"),
        QStringLiteral("webp"), QStringLiteral("dcm")};
    const QFileInfo info(Arquivo);
    // The suffix is lowercased, so "EXAME.PDF" matches "pdf".
    if (!seguros.contains(info.suffix().toLower()))
        return false;
    // A program renamed to look like a document is still a program.
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(Arquivo, QMimeDatabase::MatchContent);
    for (const char *perigoso :
         {"application/x-executable", "application/x-sharedlib", "application/x-shellscript", "application/x-desktop",
          "application/x-msdownload", "application/x-ms-dos-executable", "application/x-elf"})
        if (tipo.inherits(QString::fromLatin1(perigoso)))
            return false;
    return true;
}

bool TFotos_Arquivos::Abrir_Arquivo(const QString &Arquivo, QWidget *Pai)
{
    // Only files that fail Abre_Sem_Perguntar get the question; answering No returns false without
    // opening.
    if (!Abre_Sem_Perguntar(Arquivo) &&
        ui::Messages::show(U("Este arquivo não é um documento nem uma imagem e pode ser um programa. "
                             "Deseja abri-lo mesmo assim?"),
                           ui::MsgType::Warning, ui::BtnYes | ui::BtnNo, Pai) != ui::ModalResult::Yes)
        return false;
    // Tests can replace the viewer; openUrl reports false when the desktop has nothing that opens
    // the file.
    const bool aberto = Abre_No_Visualizador ? Abre_No_Visualizador(Arquivo)
                                             : QDesktopServices::openUrl(QUrl::fromLocalFile(Arquivo));
    if (!aberto)
        ui::Messages::warning(U("Não foi possível abrir o arquivo: nenhum programa do computador o abre."), Pai);
    return aberto;
}
