#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// Where the updater looks, from "atualizador.ini" in the program folder:
//   [Atualizacao]
//   Pagina=<address of the update page>
//   Servidor=<ftp://host[:port]/folder/ of the update program>
//   Usuario=, Senha=   the FTP account
//   SHA256=<hex digest of the published "Atualizador Salvora.exe">
//   TLS=obrigatorio    (optional: refuse a server that cannot encrypt)
struct Config_Atualizador
{
    QString Pagina;
    QString Servidor;
    QString Usuario;
    QString Senha;
    QString SHA256;
    bool TLS_Obrigatorio = false;

    static Config_Atualizador Le(const QString &arquivo);
};

// "Atualizador Via Internet": compares the installed version with the one
// on the update page and, when they differ, downloads the update program,
// checks it against the digest of the settings, starts it and ends this
// program. Every step is callable without exec().
class TFAtualizador : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *Nome_Programa = "Atualizador Salvora.exe";
    static constexpr const char *Arquivo_Config = "atualizador.ini";
    // The longest first line of "versao.ini" taken as a version, in bytes.
    static constexpr int Tamanho_Maximo_Versao = 64;
    // How long the data folder may take to give "versao.ini" (a shared
    // folder whose server does not answer).
    static constexpr int Tempo_Limite_Versao_ms = 5000;

    explicit TFAtualizador(QWidget *parent = nullptr);

    QString Pasta_Programa;  // settings file and download target
    QString Pasta_Dados;     // ends with "/"; holds "versao.ini"
    // Starts the downloaded program; ends this one. Tests replace them.
    std::function<bool(const QString &programa)> Inicia_Programa;
    std::function<void()> Encerra_Programa;

    QLabel *LbVersao_Atual;
    QLabel *LbVersao_Internet;
    QLabel *LbStatus;
    QLabel *gif;
    QLabel *LbStatus_FTP;
    QLabel *gif_ftp;
    QProgressBar *Progress;
    QLabel *LbProgress;
    QPushButton *BtAtualizar;
    QPushButton *BtVoltar;
    QTimer *Timer;

    // The installed version: line 1 of "versao.ini" (after a UTF-8 byte
    // order mark), or "Anterior a 1.02.00" when nothing is at that name. Only
    // a regular file is read, never waited on (a FIFO), within
    // Tempo_Limite_Versao_ms, and only its first bytes. What cannot be taken
    // as a version (no regular file, a link to nothing, a file that cannot be
    // read, an empty first line, a first line longer than
    // Tamanho_Maximo_Versao) gives an empty text and, in `Problema`, the
    // sentence that says why.
    QString Versao_Instalada(QString *Problema = nullptr) const;
    // Decides from the text of the update page.
    void Processa_Pagina(const QString &texto);
    // Set once the window closed itself (an error, or no new version).
    bool Fechado() const { return m_fechado; }
    // The percentages shown during the download, in order (whole numbers).
    const QList<int> &Percentuais() const { return m_percentuais; }

public slots:
    void FormShow();
    void TimerTimer();
    void BtAtualizarClick();
    void BtVoltarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void status(QLabel *label, const QString &texto);
    void fecha();
    Config_Atualizador m_config;
    qint64 m_tamanho = 0;
    bool m_fechado = false;
    QList<int> m_percentuais;
};
