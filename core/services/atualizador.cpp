#include "core/services/atualizador.h"
#include "platform/net/transfer.h"
#include "platform/os/newfile.h"
#include "platform/os/process.h"
#include "platform/os/regularfile.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/messages.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <climits>
#include <cstdio>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

Config_Atualizador Config_Atualizador::Le(const QString &arquivo)
{
    Config_Atualizador c;
    if (!QFile::exists(arquivo))
        return c;
    QSettings s(arquivo, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Atualizacao"));
    c.Pagina = s.value(QStringLiteral("Pagina")).toString().trimmed();
    c.Servidor = s.value(QStringLiteral("Servidor")).toString().trimmed();
    c.Usuario = s.value(QStringLiteral("Usuario")).toString();
    c.Senha = s.value(QStringLiteral("Senha")).toString();
    c.SHA256 = s.value(QStringLiteral("SHA256")).toString().trimmed().toLower();
    c.TLS_Obrigatorio = s.value(QStringLiteral("TLS")).toString().trimmed().compare(QLatin1String("obrigatorio"),
                                                                                   Qt::CaseInsensitive) == 0;
    return c;
}

TFAtualizador::TFAtualizador(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAtualizador"));
    setWindowTitle(QStringLiteral("Atualizador Via Internet"));
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Atualizador Via Internet"), this);
    layout->addWidget(titulo);
    auto linha = [&](const QString &texto, QLabel *&valor, const char *nome) {
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(texto, this));
        valor = new QLabel(this);
        valor->setObjectName(QString::fromLatin1(nome));
        h->addWidget(valor, 1);
        layout->addLayout(h);
    };
    linha(QStringLiteral("Versão Instalada No Computador:"), LbVersao_Atual, "LbVersao_Atual");
    linha(QStringLiteral("Versão Disponível na Internet:"), LbVersao_Internet, "LbVersao_Internet");
    auto novo = [&](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        l->setWordWrap(true);
        layout->addWidget(l);
        return l;
    };
    LbStatus = novo("LbStatus");
    gif = novo("gif");
    gif->setText(QStringLiteral("..."));
    LbStatus_FTP = novo("LbStatus_FTP");
    gif_ftp = novo("gif_ftp");
    gif_ftp->setText(QStringLiteral("..."));
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    layout->addWidget(Progress);
    LbProgress = novo("LbProgress");
    auto *botoes = new QHBoxLayout;
    BtAtualizar = new QPushButton(QStringLiteral("Iniciar Atualização"), this);
    BtAtualizar->setObjectName(QStringLiteral("BtAtualizar"));
    BtVoltar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtVoltar->setObjectName(QStringLiteral("BtVoltar"));
    botoes->addWidget(BtAtualizar);
    botoes->addWidget(BtVoltar);
    layout->addLayout(botoes);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(100);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, ui::guarded(this, &TFAtualizador::TimerTimer));
    connect(BtAtualizar, &QPushButton::clicked, this, ui::guarded(this, &TFAtualizador::BtAtualizarClick));
    connect(BtVoltar, &QPushButton::clicked, this, ui::guarded(this, &TFAtualizador::BtVoltarClick));
    Inicia_Programa = [](const QString &programa) {
        return os::startDetached(programa, {}, QFileInfo(programa).absolutePath());
    };
    Encerra_Programa = [] { QCoreApplication::exit(0); };
}

void TFAtualizador::showEvent(QShowEvent *event)
{
    ui::deliverErrors([&] {
        QDialog::showEvent(event);
        FormShow();
    });
}

void TFAtualizador::status(QLabel *label, const QString &texto)
{
    label->setText(texto);
    QCoreApplication::processEvents();
}

void TFAtualizador::fecha()
{
    m_fechado = true;
    Timer->stop();
    reject();
}

void TFAtualizador::FormShow()
{
    m_fechado = false;
    m_percentuais.clear();
    for (QLabel *l : {LbVersao_Atual, LbVersao_Internet, LbStatus, LbStatus_FTP, LbProgress})
        l->clear();
    BtAtualizar->hide();
    BtVoltar->hide();
    BtAtualizar->setEnabled(true);
    gif->hide();
    gif_ftp->hide();
    Progress->hide();
    Timer->start();
}

QString TFAtualizador::Versao_Instalada(QString *Problema) const
{
    if (Problema)
        Problema->clear();
    const QString arquivo = Pasta_Dados + QStringLiteral("versao.ini");
    auto problema = [Problema](const QString &motivo) {
        if (Problema)
            *Problema = QStringLiteral("Não foi possível ler o arquivo de versão \"versao.ini\" da pasta de dados: ") +
                        motivo + QStringLiteral(". A versão instalada não pôde ser conferida.");
        return QString();
    };
    // The file comes from the shared folder: only as much is read as a
    // version, a byte order mark and a line break can take, whatever the
    // file is or holds.
    static const QByteArray marcaUtf8("\xEF\xBB\xBF");
    QByteArray inicio;
    QString erro;
    const os::FileRead lido = os::readRegularFileStart(arquivo, marcaUtf8.size() + Tamanho_Maximo_Versao + 2,
                                                       Tempo_Limite_Versao_ms, &inicio, &erro);
    if (lido != os::FileRead::Ok) {
        qWarning("updater: %s", qPrintable(erro));
        const QFileInfo info(arquivo);
        switch (lido) {
        case os::FileRead::Missing:
            // Nothing at the name: an installation older than the file.
            if (!info.exists() && !info.isSymLink())
                return QStringLiteral("Anterior a 1.02.00");
            return problema(info.isSymLink() && !info.exists()
                                ? QStringLiteral("ele é um atalho (link) para um arquivo que não existe")
                                : QStringLiteral("não há permissão para lê-lo"));
        case os::FileRead::NotRegular:
            return problema(info.isDir() ? QStringLiteral("ele é uma pasta")
                                         : QStringLiteral("ele não é um arquivo comum"));
        case os::FileRead::TimedOut:
            return problema(QStringLiteral("a pasta de dados não respondeu em %1 segundos")
                                .arg(Tempo_Limite_Versao_ms / 1000));
        default:
            return problema(QStringLiteral("houve um erro de leitura"));
        }
    }
    if (inicio.startsWith(marcaUtf8))
        inicio.remove(0, marcaUtf8.size());
    const int quebra = inicio.indexOf('\n');
    QByteArray linha = quebra >= 0 ? inicio.left(quebra) : inicio;
    if (linha.endsWith('\r'))
        linha.chop(1);
    if (linha.size() > Tamanho_Maximo_Versao) {
        if (Problema)
            *Problema = QStringLiteral("A primeira linha do arquivo \"versao.ini\" da pasta de dados não é uma "
                                       "versão: tem mais de %1 caracteres.")
                            .arg(Tamanho_Maximo_Versao);
        return QString();
    }
    const QString versao = QString::fromLatin1(linha).remove(QLatin1Char('\r'));
    if (versao.trimmed().isEmpty())
        return problema(inicio.isEmpty() ? QStringLiteral("ele está vazio")
                                         : QStringLiteral("a primeira linha, que traz a versão, está vazia"));
    return versao;
}

void TFAtualizador::TimerTimer()
{
    Timer->stop();
    m_config = Config_Atualizador::Le(QDir(Pasta_Programa).filePath(QString::fromLatin1(Arquivo_Config)));
    gif->show();
    status(LbStatus, QStringLiteral("Buscando informação de qual versão está instalada no computador..."));
    QString problema;
    const QString instalada = Versao_Instalada(&problema);
    // A version that could not be read is never compared: any page would
    // differ from it and offer an update.
    if (!problema.isEmpty()) {
        ui::Messages::error(problema);
        fecha();
        return;
    }
    LbVersao_Atual->setText(instalada);
    status(LbStatus, QStringLiteral("Buscando informação sobre novas versões na internet..."));
    net::Result pagina;
    if (!m_config.Pagina.isEmpty())
        pagina = net::fetch(m_config.Pagina, net::Options());
    // The text of the page as a browser shows it.
    const QString texto =
        pagina.ok ? QTextDocumentFragment::fromHtml(QString::fromUtf8(pagina.data)).toPlainText() : QString();
    Processa_Pagina(texto);
}

void TFAtualizador::Processa_Pagina(const QString &texto)
{
    const int marca = texto.indexOf(QLatin1String("versao;"));
    QString resto = marca >= 0 ? texto.mid(marca + 7) : QString();
    const int fim = resto.indexOf(QLatin1Char(';'));
    if (marca < 0 || fim < 0) {
        ui::Messages::error(QStringLiteral(
            "Erro ao buscar informação sobre novas versões na internet. O servidor do programa pode estar fora do ar, "
            "ou você pode estar sem conexão com a internet."));
        fecha();
        return;
    }
    const QString publicada = resto.left(fim);
    LbVersao_Internet->setText(publicada);
    if (LbVersao_Atual->text() != publicada) {
        gif->hide();
        status(LbStatus, QStringLiteral("Existe uma nova versão disponível na internet para você atualizar o programa. \n"
                                        "Clique no botão abaixo para iniciar a atualização"));
        BtAtualizar->show();
        BtVoltar->show();
        return;
    }
    ui::Messages::information(QStringLiteral(
        "Não existem novas versões disponíveis na internet. Você já está utilizando a versão mais atual do programa."));
    fecha();
}

void TFAtualizador::BtAtualizarClick()
{
    gif_ftp->show();
    status(LbStatus_FTP, QStringLiteral("Conectando no servidor..."));
    BtAtualizar->setEnabled(false);
    // Nothing is fetched that could not be checked afterwards.
    if (m_config.SHA256.size() != 64 || m_config.Servidor.isEmpty()) {
        ui::Messages::error(QStringLiteral(
            "A atualização não está configurada neste computador (servidor e código de verificação do arquivo)."));
        fecha();
        return;
    }
    net::Options opcoes;
    opcoes.user = m_config.Usuario;
    opcoes.password = m_config.Senha;
    opcoes.requireTls = m_config.TLS_Obrigatorio;
    QUrl pasta(m_config.Servidor);
    if (!pasta.path().endsWith(QLatin1Char('/')))
        pasta.setPath(pasta.path() + QLatin1Char('/'));
    const net::Result lista = net::fetch(pasta.toString(QUrl::FullyEncoded), opcoes);
    if (!lista.ok) {
        ui::Messages::error(QStringLiteral("Erro ao conectar-se no servidor."));
        fecha();
        return;
    }
    status(LbStatus_FTP, QStringLiteral("Procurando arquivo de atualização..."));
    m_tamanho = 0;
    for (const net::ListingEntry &e : net::parseListing(lista.data))
        if (!e.folder && e.name == QLatin1String(Nome_Programa))
            m_tamanho = e.size;
    if (m_tamanho == 0) {
        ui::Messages::error(QStringLiteral("Erro ao buscar arquivo no servidor."));
        fecha();
        return;
    }
    status(LbStatus_FTP, QStringLiteral("Fazendo o download do arquivo de atualização..."));
    Progress->setValue(0);
    Progress->show();
    QUrl arquivo = pasta;
    arquivo.setPath(pasta.path() + QString::fromLatin1(Nome_Programa));
    const QString destino = QDir(Pasta_Programa).filePath(QString::fromLatin1(Nome_Programa));
    // The program folder may be shared: the download goes to a new file of
    // unpredictable name, never through a link planted there.
    QFile recebido;
    const QString parcial = os::createUniqueFile(Pasta_Programa, QStringLiteral(".atualizacao-"), &recebido);
    if (parcial.isEmpty()) {
        gif_ftp->hide();
        ui::Messages::error(QStringLiteral("Erro ao buscar arquivo no servidor."));
        fecha();
        return;
    }
    int ultimo = -1;
    const net::Result r = net::download(arquivo.toString(QUrl::FullyEncoded), &recebido, opcoes,
                                        [&](qint64 recebidos, qint64) {
                                            Progress->setMaximum(static_cast<int>(qMin<qint64>(m_tamanho, INT_MAX)));
                                            Progress->setValue(static_cast<int>(qMin(recebidos, m_tamanho)));
                                            const int pct = static_cast<int>(qMin(recebidos, m_tamanho) * 100 / m_tamanho);
                                            if (pct != ultimo) {
                                                ultimo = pct;
                                                m_percentuais << pct;
                                                LbProgress->setText(QString::number(pct) + QLatin1Char('%'));
                                            }
                                            QCoreApplication::processEvents();
                                        });
    recebido.close();
    gif_ftp->hide();
    QByteArray digest;
    {
        QFile f(parcial);
        if (r.ok && f.open(QIODevice::ReadOnly)) {
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(&f);
            digest = h.result().toHex();
        }
    }
    if (!r.ok || r.bytes != m_tamanho || QString::fromLatin1(digest) != m_config.SHA256) {
        QFile::remove(parcial);
        ui::Messages::error(r.ok ? QStringLiteral("O arquivo de atualização recebido não confere com o publicado. "
                                                  "A atualização foi cancelada.")
                                 : QStringLiteral("Erro ao buscar arquivo no servidor."));
        fecha();
        return;
    }
    if (::rename(QFile::encodeName(parcial).constData(), QFile::encodeName(destino).constData()) != 0) {
        QFile::remove(parcial);
        ui::Messages::error(QStringLiteral("Erro ao buscar arquivo no servidor."));
        fecha();
        return;
    }
    QFile::setPermissions(destino, QFile::permissions(destino) | QFile::ExeOwner | QFile::ReadOwner);
    if (Inicia_Programa)
        Inicia_Programa(destino);
    if (Encerra_Programa)
        Encerra_Programa();
}

void TFAtualizador::BtVoltarClick()
{
    fecha();
}
