// Validation, clearing, the dictionary and the form-wide keyboard on a small dialog.
#include "core/futil/futil.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/dateedit.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/props.h"
#include "platform/ui/spinedit.h"
#include "tests/support/responder.h"
#include "tests/support/testenv.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

void tecla(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
{
    // The key press goes straight to w through sendEvent, whatever has focus. The text is empty
    // unless given, so a memo needs "\r" to receive a newline.
    QKeyEvent ev(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &ev);
}

// A dialog with the kinds of controls the conventions name.
struct Dialogo
{
    // d is the parent of every control, so the raw pointers below stay valid for as long as d
    // lives.
    QDialog d;
    QLineEdit *nome, *obs2;
    QPlainTextEdit *memo;
    QComboBox *combo;
    QTabWidget *abas, *internas;
    QLineEdit *naAba1, *naAba2, *naAba3, *naInterna;
    QCheckBox *marcado, *outro;
    QRadioButton *masculino, *feminino;
    QLabel *foto;
    ui::SpinEdit *spin;
    // Stays null until TecladoTest::SetUp adds a lookup.
    ui::LookupCombo *lookup = nullptr;
    ui::BitBtn *novo, *abrir;

    Dialogo()
    {
        auto *l = new QVBoxLayout(&d);
        nome = new QLineEdit(&d);
        l->addWidget(nome);
        memo = new QPlainTextEdit(&d);
        l->addWidget(memo);
        combo = new QComboBox(&d);
        combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
        l->addWidget(combo);
        obs2 = new QLineEdit(&d);
        l->addWidget(obs2);
        abas = new QTabWidget(&d);
        l->addWidget(abas);
        // Builds a page holding one line edit, adds it as a tab and returns it, so page 2 can also
        // hold the inner tab widget.
        auto pagina = [&](const QString &t, QLineEdit *&e) {
            auto *p = new QWidget;
            e = new QLineEdit(p);
            abas->addTab(p, t);
            return p;
        };
        pagina(QStringLiteral("1"), naAba1);
        QWidget *p2 = pagina(QStringLiteral("2"), naAba2);
        pagina(QStringLiteral("3"), naAba3);
        // The second page has no layout, so the inner tabs are moved below naAba2. naInterna ends
        // up on the second inner page of the second outer page.
        internas = new QTabWidget(p2);
        internas->move(0, 40);
        internas->addTab(new QWidget, QStringLiteral("x"));
        auto *pi = new QWidget;
        naInterna = new QLineEdit(pi);
        internas->addTab(pi, QStringLiteral("y"));
        marcado = new QCheckBox(&d);
        outro = new QCheckBox(&d);
        masculino = new QRadioButton(&d);
        feminino = new QRadioButton(&d);
        for (QWidget *w : std::initializer_list<QWidget *>{marcado, outro, masculino, feminino})
            l->addWidget(w);
        // The label gets a pixmap so the clearing test can check that it is hidden.
        foto = new QLabel(&d);
        QPixmap px(4, 4);
        px.fill(Qt::red);
        foto->setPixmap(px);
        l->addWidget(foto);
        spin = new ui::SpinEdit(&d);
        l->addWidget(spin);
        novo = new ui::BitBtn(QStringLiteral("Novo"), &d);
        abrir = new ui::BitBtn(QStringLiteral("Abrir"), &d);
        l->addWidget(novo);
        l->addWidget(abrir);
    }

    void mostra()
    {
        d.show();
        // Activating the window and processing events lets the focus and visibility checks see the
        // real state.
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
    }
};

} // namespace

class FormulariosTest : public testenv::DbTest
{
protected:
    // Each test gets a fresh dialog.
    std::unique_ptr<Dialogo> dlg = std::make_unique<Dialogo>();
};

TEST_F(FormulariosTest, AlertaShowsOnlyForATrueConditionAndFocusesTheControl)
{
    dlg->mostra();
    dlg->nome->setFocus();
    // A false condition returns false, shows no message and leaves focus where it was.
    EXPECT_FALSE(FUtil->Alerta(false, QStringLiteral("nada"), ui::MsgType::Warning, dlg->obs2));
    EXPECT_EQ(dlg->d.focusWidget(), dlg->nome);
    EXPECT_TRUE(responder.shown().isEmpty());

    // A true condition with blank text returns true and moves focus without showing a message.
    EXPECT_TRUE(FUtil->Alerta(true, QStringLiteral("   "), ui::MsgType::Information, dlg->obs2));
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(dlg->d.focusWidget(), dlg->obs2);

    // A control on a hidden page of a hidden page: both pages come forward.
    EXPECT_TRUE(FUtil->Alerta(true, QStringLiteral(" Informe o dado. "), ui::MsgType::Warning, dlg->naInterna));
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.last(), QStringLiteral(" Informe o dado. "));
    EXPECT_EQ(responder.shown().first().caption, QStringLiteral("Atenção"));
    EXPECT_EQ(responder.shown().first().buttons, int(ui::BtnOk));
    EXPECT_EQ(dlg->abas->currentIndex(), 1);
    EXPECT_EQ(dlg->internas->currentIndex(), 1);
    EXPECT_EQ(dlg->d.focusWidget(), dlg->naInterna);
}

// A true result means the text is invalid, and each invalid text shows one message. The first flag
// set picks the check, so "23:59" with the date and time flags both set fails as a date.
TEST_F(FormulariosTest, ValidaDataHoraTellsInvalidTextsByTheFirstFlagSet)
{
    struct Caso { bool data, hora, dataHora; const char *texto; bool invalido; };
    const Caso casos[] = {
        {true, false, false, "31/02/2020", true},  {true, false, false, "", true},
        {true, false, false, "  /  /    ", true},  {true, false, false, "29/02/2020", false},
        {false, true, false, "25:00", true},       {false, true, false, "23:59", false},
        {true, true, false, "23:59", true},        // the date flag decides
        {false, false, true, "01/03/2021 08:30", false}, {false, false, true, "01/03/2021 8:61", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        responder.clear();
        EXPECT_EQ(FUtil->Valida_Data_Hora(c.data, c.hora, c.dataHora, QString::fromLatin1(c.texto), QStringLiteral("Data inválida."),
                                          ui::MsgType::Information, nullptr),
                  c.invalido);
        EXPECT_EQ(responder.shown().size(), c.invalido ? 1 : 0);
    }
    // A date field is checked as the form reads it for writing: a half-typed
    // year is refused, a whole date taken.
    ui::DateEdit campo;
    // "01/02/20" leaves the DateEdit's date invalid, and the check refuses it.
    for (const auto &c : {std::make_pair("01/02/20", true), std::make_pair("01/02/2020", false)}) {
        SCOPED_TRACE(c.first);
        campo.setText(QString::fromLatin1(c.first));
        responder.clear();
        EXPECT_EQ(FUtil->Valida_Data_Hora(true, false, false, campo.text(), QStringLiteral("Data inválida."),
                                          ui::MsgType::Information, &campo),
                  c.second);
        EXPECT_EQ(campo.date().isValid(), !c.second);
    }
    responder.clear();
    // With no flag set, the result is true and no message is shown.
    EXPECT_TRUE(FUtil->Valida_Data_Hora(false, false, false, QStringLiteral("x"), QStringLiteral("m"), ui::MsgType::Error, nullptr));
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(FormulariosTest, ConfirmarAsksYesNoAndFocusesOnAnyOtherAnswer)
{
    dlg->mostra();
    dlg->nome->setFocus();
    // Any answer other than Yes counts as no and moves focus to the given control.
    responder.answer(ui::ModalResult::Cancel);  // the box closed
    EXPECT_FALSE(FUtil->Confirmar(QStringLiteral("você realmente deseja excluir este registro?"), dlg->obs2));
    EXPECT_EQ(dlg->d.focusWidget(), dlg->obs2);
    // The text passes through the dictionary, which gives its own letter case.
    EXPECT_EQ(responder.last(), QStringLiteral("Você realmente deseja excluir este registro?"));
    EXPECT_EQ(responder.shown().first().caption, QStringLiteral("Confirme"));
    EXPECT_EQ(responder.shown().first().buttons, int(ui::BtnYes | ui::BtnNo));
    responder.answerYes();
    // The control is optional; a Yes answer returns true.
    EXPECT_TRUE(FUtil->Confirmar(QStringLiteral("Outra pergunta?")));
}

// Tag -1 is cleared and -2 is kept. The radio hinted "PADRAO" becomes checked, and the checkbox
// hinted "Padrao" too, so the hint matches regardless of case. A checkbox with another hint is
// unchecked. The dialog is shown before clearing so that hiding the picture can be seen.
TEST_F(FormulariosTest, ClearingFollowsTagAndThePadraoHint)
{
    dlg->nome->setText(QStringLiteral("A"));
    ui::setTag(dlg->nome, -1);
    dlg->obs2->setText(QStringLiteral("fica"));
    ui::setTag(dlg->obs2, -2);
    dlg->memo->setPlainText(QStringLiteral("linhas"));
    dlg->combo->setCurrentIndex(1);
    ui::setHint(dlg->masculino, QStringLiteral("PADRAO"));
    dlg->feminino->setChecked(true);
    dlg->marcado->setChecked(false);
    ui::setHint(dlg->marcado, QStringLiteral("Padrao"));
    dlg->outro->setChecked(true);
    ui::setHint(dlg->outro, QStringLiteral("outra coisa"));
    dlg->spin->setValue(5);
    dlg->mostra();

    FUtil->Limpa_Form(&dlg->d);
    EXPECT_TRUE(dlg->nome->text().isEmpty());
    EXPECT_EQ(dlg->obs2->text(), QStringLiteral("fica"));
    EXPECT_TRUE(dlg->memo->toPlainText().isEmpty());
    EXPECT_EQ(dlg->combo->currentIndex(), -1);
    EXPECT_TRUE(dlg->masculino->isChecked());
    EXPECT_FALSE(dlg->feminino->isChecked());
    EXPECT_TRUE(dlg->marcado->isChecked());
    EXPECT_FALSE(dlg->outro->isChecked());
    EXPECT_TRUE(dlg->spin->text().isEmpty());
    EXPECT_FALSE(dlg->foto->isVisible());
    EXPECT_EQ(dlg->combo->count(), 2);  // a combo keeps its items

    // Clearing by Tag touches only that Tag.
    dlg->nome->setText(QStringLiteral("x"));
    dlg->naAba1->setText(QStringLiteral("y"));
    ui::setTag(dlg->naAba1, 0);
    // Only controls tagged 0 are cleared; nome, tagged -1, keeps its text.
    FUtil->Limpa_Componentes_Tag(&dlg->d, 0);
    EXPECT_TRUE(dlg->naAba1->text().isEmpty());
    EXPECT_EQ(dlg->nome->text(), QStringLiteral("x"));
    EXPECT_EQ(dlg->obs2->text(), QStringLiteral("fica"));
}

TEST_F(FormulariosTest, DictionaryHoldsSixtyFourPairsAndMatchesIgnoringCase)
{
    // The lookup ignores letter case, and text missing from the dictionary comes back unchanged.
    EXPECT_EQ(FUtil->Get_Dictionary(QStringLiteral("ACESSO NEGADO")), QStringLiteral("Acesso negado"));
    EXPECT_EQ(FUtil->Get_Dictionary(QStringLiteral("não listado")), QStringLiteral("não listado"));
    EXPECT_EQ(FUtil->Dicionario().size(), 64);
    EXPECT_EQ(FUtil->Dicionario().first().first, QStringLiteral("Teste"));
    EXPECT_EQ(FUtil->Dicionario().last().first, QStringLiteral("&Repetir"));
    // Language 2 gives the English text. It is set back to 1 so later lookups are in Portuguese
    // again.
    FUtil->Idioma = 2;
    EXPECT_EQ(FUtil->Get_Dictionary(QStringLiteral("Registro excluído com sucesso.")), QStringLiteral("Record deleted successfully."));
    FUtil->Idioma = 1;

    // Loads the dictionary's wording into the shared message captions, button labels and resource
    // strings read below.
    FUtil->Atualiza_Textos_Dialogos();
    EXPECT_EQ(ui::Messages::caption(ui::MsgType::Warning), QStringLiteral("Atenção"));
    EXPECT_EQ(ui::Messages::buttonText(ui::BtnCancel), QStringLiteral("Cancela"));
    EXPECT_EQ(ui::Messages::buttonText(ui::BtnYesToAll), QStringLiteral("S&im para todos"));
    EXPECT_EQ(ui::Messages::stockButtonText(ui::StockButton::Cancel), QStringLiteral("Cancelar"));
    EXPECT_EQ(ui::Messages::stockButtonText(ui::StockButton::Close), QStringLiteral("&Fechar"));
    EXPECT_EQ(ui::Messages::resourceText(QStringLiteral("SGridIndexOutOfRange")), QStringLiteral("Índice fora de faixa"));
    EXPECT_EQ(ui::Messages::resourceText(QStringLiteral("SmkcBkSp")), QStringLiteral("BkSp"));
}

// ---------------------------------------------------------------- keyboard

class TecladoTest : public FormulariosTest
{
protected:
    void SetUp() override
    {
        FormulariosTest::SetUp();
        // The lookup reads the exams ordered by name, keyed by COD_EXAME, and starts on key 1.
        exames = std::make_unique<db::Query>(&DmDB->Trans);
        exames->setSql(QStringLiteral("select cod_exame, nome from exames order by nome"));
        exames->open();
        dlg->lookup = new ui::LookupCombo(&dlg->d);
        dlg->d.layout()->addWidget(dlg->lookup);
        dlg->lookup->setLookupSource(exames.get(), QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
        dlg->lookup->setKeyValue(1);
        // This explicit order (nome, lookup, memo, combo, obs2) is the path Enter follows.
        QWidget::setTabOrder(dlg->nome, dlg->lookup);
        QWidget::setTabOrder(dlg->lookup, dlg->memo);
        QWidget::setTabOrder(dlg->memo, dlg->combo);
        QWidget::setTabOrder(dlg->combo, dlg->obs2);
        // Configuring comes after every control is added and before the dialog is shown.
        FUtil->Configura_Teclado_Form(&dlg->d);
        dlg->mostra();
    }
    void TearDown() override
    {
        // The dialog goes first, since its lookup reads the exams query.
        dlg.reset();
        exames.reset();
        FormulariosTest::TearDown();
    }
    std::unique_ptr<db::Query> exames;
};

TEST_F(TecladoTest, EnterMovesOnExceptInAMemo)
{
    // After configuring, the form's tag reads -1.
    EXPECT_EQ(ui::tag(&dlg->d), -1);
    dlg->nome->setFocus();
    tecla(dlg->nome, Qt::Key_Return);
    EXPECT_EQ(dlg->d.focusWidget(), dlg->lookup);  // a closed lookup moves on too
    tecla(dlg->lookup, Qt::Key_Return);
    EXPECT_EQ(dlg->d.focusWidget(), dlg->memo);
    // In a memo, Enter inserts a newline and focus stays put.
    tecla(dlg->memo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(dlg->d.focusWidget(), dlg->memo);
    EXPECT_EQ(dlg->memo->toPlainText(), QStringLiteral("\n"));
    EXPECT_TRUE(dlg->d.isVisible());
}

TEST_F(TecladoTest, EnterInAnOpenLookupListTakesTheRowAndMovesOn)
{
    dlg->lookup->setFocus();
    dlg->lookup->showPopup();
    ASSERT_TRUE(dlg->lookup->isDroppedDown());
    // Enter on the open list keeps the row (key 1), closes the list and moves focus to the memo
    // without closing the dialog.
    tecla(dlg->lookup->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(dlg->lookup->isDroppedDown());
    EXPECT_EQ(dlg->lookup->keyValue().toInt(), 1);
    EXPECT_EQ(dlg->d.focusWidget(), dlg->memo);
    EXPECT_TRUE(dlg->d.isVisible());
}

TEST_F(TecladoTest, DeleteEmptiesAClosedLookupAndBackspaceEditsAnEdit)
{
    // Delete on a closed lookup sets its key to -1 and empties the shown text. Backspace in a line
    // edit still edits normally.
    tecla(dlg->lookup, Qt::Key_Delete);
    EXPECT_EQ(dlg->lookup->keyValue().toInt(), -1);
    EXPECT_TRUE(dlg->lookup->displayText().isEmpty());
    dlg->nome->setText(QStringLiteral("abc"));
    dlg->nome->setFocus();
    tecla(dlg->nome, Qt::Key_Backspace);
    EXPECT_EQ(dlg->nome->text(), QStringLiteral("ab"));
    EXPECT_TRUE(dlg->d.isVisible());
}

TEST_F(TecladoTest, EscClosesTheDialogUnlessAListIsOpen)
{
    dlg->combo->setFocus();
    dlg->combo->showPopup();
    ASSERT_TRUE(dlg->combo->view()->isVisible());
    // Esc on an open combo list closes only the list; the dialog stays open and the index stays 0.
    tecla(dlg->combo->view(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->d.isVisible());
    EXPECT_EQ(dlg->combo->currentIndex(), 0);

    tecla(dlg->lookup, Qt::Key_Escape);  // a closed lookup is emptied, then the dialog closes
    EXPECT_EQ(dlg->lookup->keyValue().toInt(), -1);
    EXPECT_FALSE(dlg->d.isVisible());

    // The dialog is shown again to check Esc from an ordinary edit.
    dlg->mostra();
    tecla(dlg->nome, Qt::Key_Escape);
    EXPECT_FALSE(dlg->d.isVisible());
}

TEST_F(TecladoTest, CtrlTAndCtrlRCycleTheVisiblePagesOfTheNearestTabWidget)
{
    // Ctrl+T moves to the next visible page and Ctrl+R to the previous one, wrapping and skipping
    // page 1, which is hidden. From page 2, Ctrl+T lands on 0, and from 0, Ctrl+R lands on 2.
    dlg->abas->setTabVisible(1, false);
    dlg->abas->setCurrentIndex(2);
    tecla(dlg->naAba3, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(dlg->abas->currentIndex(), 0);  // wrapped, past the hidden page
    tecla(dlg->naAba1, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(dlg->abas->currentIndex(), 2);
    tecla(dlg->nome, Qt::Key_T, Qt::ControlModifier);  // outside any tab page
    EXPECT_EQ(dlg->abas->currentIndex(), 2);
}

TEST_F(TecladoTest, CtrlNAndCtrlAClickThePairedButtons)
{
    int novos = 0, abertos = 0;
    QObject::connect(dlg->novo, &QPushButton::clicked, [&] { ++novos; });
    QObject::connect(dlg->abrir, &QPushButton::clicked, [&] { ++abertos; });
    tecla(dlg->lookup, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(novos, 0);  // no pairing yet
    // A button pairs with the focused control once they share help context 7 and its keyword names
    // the action. "NOVO" and "abrir" both work, so letter case does not matter.
    for (QWidget *w : std::initializer_list<QWidget *>{dlg->lookup, dlg->novo, dlg->abrir})
        ui::setHelpContext(w, 7);
    ui::setHelpKeyword(dlg->novo, QStringLiteral("NOVO"));
    ui::setHelpKeyword(dlg->abrir, QStringLiteral("abrir"));
    tecla(dlg->lookup, Qt::Key_N, Qt::ControlModifier);
    tecla(dlg->lookup, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(novos, 1);
    EXPECT_EQ(abertos, 1);
    // A disabled button is not clicked.
    dlg->novo->setEnabled(false);
    tecla(dlg->lookup, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(novos, 1);
}

TEST_F(FormulariosTest, AFormWithANegativeTagIsNotConfigured)
{
    // A form tagged -2 is left alone: Enter does not move focus, and the tag stays -2.
    ui::setTag(&dlg->d, -2);
    FUtil->Configura_Teclado_Form(&dlg->d);
    dlg->mostra();
    dlg->nome->setFocus();
    tecla(dlg->nome, Qt::Key_Return);
    EXPECT_EQ(dlg->d.focusWidget(), dlg->nome);
    EXPECT_EQ(ui::tag(&dlg->d), -2);
}
