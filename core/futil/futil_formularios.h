#pragma once
// The part of the shared utility service that handles validation, confirmation, the password box, clearing, keyboard
// conventions and the message dictionary of forms, and shows dialogs modally (Mostra_Modal, at the end: every room
// above uses it).
// TFUtil (futil.h) inherits it.
//
// Properties that carry behaviour (platform/ui/props.h):
//  - Tag of a control: -1 emptied when its form is cleared, no key handler;
//    -2 or less kept when the form is cleared, no key handler.
//  - Tag of a form: below 0 means "leave the keyboard alone"; a configured
//    form gets Tag -1, so it is configured once.
//  - Hint "padrao" (any case) on a check box or radio button: ticked when cleared.
//  - HelpContext of a lookup and of a bitmap button of the same form (the same
//    number above 0) pairs them: Ctrl+N clicks the button whose HelpKeyword is
//    "novo", Ctrl+A the one whose HelpKeyword is "abrir".
//  - A QLabel that shows a picture is an image: cleared means hidden.
#include "platform/ui/messages.h"
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <Qt>
#include <memory>

class QLineEdit;
class QObject;
class QWidget;

class TFUtil_Formularios
{
public:
    TFUtil_Formularios();
    virtual ~TFUtil_Formularios();
    TFUtil_Formularios(const TFUtil_Formularios &) = delete;
    TFUtil_Formularios &operator=(const TFUtil_Formularios &) = delete;

    // ---- validation and questions
    // Shows Msg (when not blank) and focuses Control when Cond holds; returns Cond.
    bool Alerta(bool Cond, const QString &Msg, ui::MsgType DlgType, QWidget *Control);
    // True when Texto is not a valid date/time of the first flag set (the message was shown).
    bool Valida_Data_Hora(bool E_Data, bool E_Hora, bool E_Data_Hora, const QString &Texto, const QString &Msg,
                          ui::MsgType DlgType, QWidget *Control);
    // "&Sim"/"&Não" question; any other answer focuses Control and gives false.
    bool Confirmar(const QString &Msg, QWidget *Control = nullptr);
    // Modal box with a password edit; the typed text on OK, "" otherwise.
    // Shown through Mostra_Modal, so tests answer it with the modal executor.
    static QString PasswordInputBox(const QString &Caption, const QString &Prompt);

    // ---- user passwords
    // Every box a user's password is typed in (the log-in, "Trocar Senha",
    // the users form): shown as dots and never cut short, not even by a
    // paste, so what is checked or stored is exactly what was typed.
    static void Configura_Caixa_Senha(QLineEdit *Caixa);
    // A password longer than the program's one limit (crypto::MaxPasswordLength)
    // is refused in words, with the focus on its box: true when it was.
    bool Senha_Longa(const QString &Senha, QWidget *Caixa);
    static QString Mensagem_Senha_Longa();

    static bool TryStrToDate(const QString &Texto);
    static bool TryStrToTime(const QString &Texto);
    static bool TryStrToDateTime(const QString &Texto);

    // ---- focus and clearing
    // Focuses a control, first activating every tab page that hides it.
    void Focus_Component(QWidget *Component);
    void Clear_Component(QObject *Component);
    // Clears every control of the form whose Tag is -1 or more, then repaints.
    void Limpa_Form(QWidget *Form);
    void Limpa_Frame(QWidget *Frame);
    void Limpa_Componentes_Tag(QWidget *Frame, int Tag);

    // The controls of a form or frame in creation order, not descending into
    // the inner parts of a control (the edit inside a spin box or a combo).
    static QList<QWidget *> Componentes(QWidget *Form);

    // ---- keyboard
    void Configura_Teclado_Form(QWidget *Form);
    void Configura_Teclado_Componente(QWidget *Component);
    // The form-wide key handler. Key is set to 0 when the key was used up
    // (focus moved on Enter, the form closed on Esc), so the control does not
    // process it too.
    void Form_KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    // False for a lookup or combo whose list is open; a closed one is emptied.
    bool Fecha_Combos(QWidget *Control);
    // True while the key is held down (modifiers from the system; other keys
    // as seen by the program's windows).
    bool Tecla_Precionada(int Key) const;

    // ---- message dictionary: pairs (Portuguese, English)
    QString Get_Dictionary(const QString &Texto);
    void Add_Dictionary(const QString &Portugues, const QString &Ingles);
    void Carrega_Dicionario();
    const QList<QPair<QString, QString>> &Dicionario() const { return m_dicionario; }
    // 1 = Portuguese (the only one any screen sets), 2 = English.
    int Idioma = 1;
    // Selects the dictionary language (1 Portuguese, 2 English) and rewrites
    // the dialogs' texts in it.
    void Set_Language(int Idioma);

    // Rewrites the captions, buttons and other stored texts of the toolkit layer
    // in Portuguese; run once when the service is created.
    void Atualiza_Textos_Dialogos();

    // Moves the focus to the next control in tab order of From's window.
    static void Foca_Proximo(QWidget *From);

private:
    class KeyFilter;
    friend class KeyFilter;
    void ctrlTab(QWidget *Focused, bool Forward);
    void pairedButton(QWidget *Lookup, const QString &Keyword);

    std::unique_ptr<KeyFilter> m_keys;
    QList<QPair<QString, QString>> m_dicionario;
    QSet<int> m_pressed;
};

class QDialog;

// Gives a window never shown nor sized its contents' size, to call before
// its first show. Qt would size it only inside the show, after its platform
// window was made at the initial 640x480, and a dialog's centring then sends
// that size to the X server with the position: the window stays that large.
void Ajusta_Ao_Conteudo(QWidget *Janela);

// Shows a dialog modally (fitted first by Ajusta_Ao_Conteudo). Tests install an executor so that no test blocks:
// it receives the dialog (already shown, not modal) and answers for the user.
int Mostra_Modal(QDialog *Dialogo);
void Define_Executor_Modal(std::function<int(QDialog *)> Executor);
