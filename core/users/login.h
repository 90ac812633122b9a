#pragma once
// The log-in: who uses the program. Its steps are functions of their own so
// that the start-up, "Trocar de Usuário" and the tests run them without the
// dialog.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
namespace ui { class BitBtn; class LookupCombo; }

namespace login {

// Steps 1 and 2 of "Ok": a user is chosen and the typed password is his
// (exact comparison; a legacy plain-text password is upgraded to a hash).
// Each refusal shows its message and focuses its field; false then.
bool Identifica(int Cod_Usuario, const QString &Nome, const QString &Senha, QWidget *Campo_Usuario = nullptr,
                QWidget *Campo_Senha = nullptr);

// Steps 3 to 9: records the chosen user as logged in, hands over the daily
// note of the previous one, fills the main window's logged-user state and
// administrative commands, sets the agenda's doctor and its "first showing
// after log-in" (only when the user changed), and the automatic refresh.
void Entra(int Cod_Usuario, const QString &Nome);

// Both, in order; true when the user is now logged in.
bool Efetua_Login(int Cod_Usuario, const QString &Nome, const QString &Senha, QWidget *Campo_Usuario = nullptr,
                  QWidget *Campo_Senha = nullptr);

} // namespace login

// "Identificação do Usuário": created by its first caller, kept and shown
// modally at start-up and by "Trocar de Usuário".
class TFLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFLogin(QWidget *parent = nullptr);

    QLabel *LbTexto = nullptr;
    ui::LookupCombo *EdNome = nullptr;
    QLineEdit *EdSenha = nullptr;
    ui::BitBtn *btok = nullptr;
    ui::BitBtn *btcancelar = nullptr;

    // "Ok": the log-in; the dialog closes when it succeeded.
    void btokClick();
    // "Cancelar", Esc and the close box: with nobody logged in, asks whether
    // to leave the program (yes ends it; no keeps the dialog open).
    void btcancelarClick();

    // Ends the program; the main window's shut-down by default. Tests replace it.
    static void Define_Encerramento(std::function<void()> Encerrar);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool podeFechar();
    bool m_fechandoPorLogin = false;
};

extern TFLogin *FLogin;
TFLogin *Cria_FLogin();
// Shows the log-in modally (what the main window's hook calls).
void Mostra_Login();
