#pragma once
// "Lembrete do dia ...": the logged user's personal note for the agenda's
// day, a small always-on-top yellow window that saves itself whenever it
// loses the focus or closes.
#include <QDate>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

class TFRecados : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Largura_Padrao = 309;
    static constexpr int Altura_Padrao = 99;
    static constexpr int Largura_Minima = 200;
    static constexpr int Altura_Minima = 50;

    explicit TFRecados(QWidget *parent = nullptr);
    ~TFRecados() override;

    QPlainTextEdit *eddescricao = nullptr;
    // Lines of the position file as last read or written.
    QStringList LsPosicao;

    // The note on screen: its day and its owner, fixed when it was shown.
    QDate Data_Recado() const { return m_data; }
    int Usuario_Recado() const { return m_usuario; }

    // Saves the note on screen (owner, text, day).
    void Salva();
    // Places the window from the per-computer position file, or at the
    // right edge of the main window when the file is missing or unreadable.
    void Posiciona();
    // The per-computer position file.
    static QString Arquivo_Posicao();

    // The window's top-left corner kept on the screen: at least 100 pixels
    // of it horizontally, its title bar never above the top edge.
    static QPoint Limita_Posicao(const QPoint &Posicao, const QSize &Tamanho, const QRect &Tela);

    // The save handlers.
    void FormDeactivate();
    void eddescricaoExit();
    // Tab in the text box: the note is saved and the main window takes the
    // keyboard.
    void Sai_Do_Recado();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void Grava_Posicao();

    QDate m_data;
    int m_usuario = -1;
    bool m_movendo = false;
};

// The one daily-note window, created on first use.
extern TFRecados *FRecados;
TFRecados *Cria_FRecados();

// Shows the daily note of the logged user for the agenda's day and places
// it. When it is already shown for that user and day it is only raised;
// shown for another user or day, it is closed (saving) and shown again.
void Abre_Recado();
// F2, "Visualizar/Ocultar Lembrete": hides the note when it is shown,
// shows it otherwise.
void VisualizarLembrete1Click();
// The note is on screen.
bool Recado_Visivel();
// Closes the note when it is on screen (saving it); errors are dropped.
void Fecha_Recado();
// The per-user marker whose presence reopens the note at the next log-in.
QString Arquivo_Marcador_Recado(int Cod_Usuario);
