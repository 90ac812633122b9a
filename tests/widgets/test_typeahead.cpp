// The type-ahead combo of names and the pickers: an open list never swallows
// a click aimed elsewhere.
#include "platform/ui/lookupcombo.h"
#include "platform/ui/rowdetail.h"
#include "platform/ui/typeahead.h"
#include "tests/support/printers.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFocusEvent>
#include <functional>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A click as the window system delivers it: to the window under the
// pointer, where an open list holds the mouse.
void cliqueReal(QWidget *w)
{
    QWidget *janela = w->window();
    QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(janela, w->rect().center()));
    QApplication::processEvents();
}

// The window shown and active, as the user has it; false when it never
// became active.
bool mostra(QWidget &janela)
{
    janela.resize(300, 200);
    janela.show();
    janela.activateWindow();
    return QTest::qWaitForWindowActive(&janela);
}

TEST(TypeAhead, AClickOutsideAnOpenListClosesItAndReachesWhatWasClicked)
{
    const struct { const char *nome; bool digitando; } casos[] = {
        {"the list that typing opens", true},
        {"the combo's own list", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *combo = new QComboBox(&janela);
        combo->addItems({QStringLiteral("PARTICULAR"), QStringLiteral("UNIMED"), QStringLiteral("UNIMED NORTE")});
        ui::makeTypeAhead(combo);
        combo->setCurrentIndex(-1);
        layout->addWidget(combo);
        auto *botao = new QPushButton(QStringLiteral("Inserir"), &janela);
        layout->addWidget(botao);
        ASSERT_TRUE(mostra(janela));
        combo->setFocus();
        if (c.digitando) {
            QTest::keyClicks(combo->lineEdit(), QStringLiteral("UNI"));
            QApplication::processEvents();
            ASSERT_TRUE(combo->completer()->popup()->isVisible());
        } else {
            QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
            QApplication::processEvents();
            ASSERT_TRUE(combo->view()->isVisible());
        }
        ASSERT_TRUE(ui::comboListOpen(combo));
        QSignalSpy cliques(botao, &QPushButton::clicked);
        cliqueReal(botao);
        EXPECT_FALSE(ui::comboListOpen(combo));
        EXPECT_EQ(cliques.count(), 1);
        // And the next click is an ordinary one.
        cliqueReal(botao);
        EXPECT_EQ(cliques.count(), 2);
        // What was typed stays.
        if (c.digitando) {
            EXPECT_EQ(combo->currentText(), QStringLiteral("UNI"));
        }
    }
}

TEST(Picker, AClickOutsideItsOpenListClosesItAndTheFieldClickedTakesWhatIsTyped)
{
    // The log-in: the name picked from the open list, then a click into
    // the password box and the password typed.
    QWidget janela;
    auto *layout = new QVBoxLayout(&janela);
    auto *nome = new ui::LookupCombo(&janela);
    nome->addItems({QStringLiteral("DR ANA"), QStringLiteral("DR BRUNO")});
    layout->addWidget(nome);
    auto *senha = new QLineEdit(&janela);
    layout->addWidget(senha);
    ASSERT_TRUE(mostra(janela));
    nome->setFocus();
    nome->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(nome->view()->isVisible());
    cliqueReal(senha);
    EXPECT_FALSE(nome->view()->isVisible());
    EXPECT_TRUE(senha->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234"));
    EXPECT_EQ(senha->text(), QStringLiteral("1234"));

}

// Every drop-down of the program, however it was made: none gets anything
// of its own, the program's conventions reach them all.
TEST(DropDown, OneClickOnVoltarWithTheListOpenClosesTheListAndTheWindow)
{
    const struct
    {
        const char *nome;
        std::function<QComboBox *(QWidget *)> cria;
    } casos[] = {
        {"a plain list (Cor, Est. civil, Dia, Hora Inicial, the zoom)", [](QWidget *p) { return new QComboBox(p); }},
        {"an editable one",
         [](QWidget *p) {
             auto *c = new QComboBox(p);
             c->setEditable(true);
             return c;
         }},
        {"a lookup", [](QWidget *p) { return new ui::LookupCombo(p); }},
        {"a type-ahead of names",
         [](QWidget *p) {
             auto *c = new QComboBox(p);
             ui::makeTypeAhead(c);
             return c;
         }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QDialog janela;
        auto *layout = new QVBoxLayout(&janela);
        QComboBox *combo = c.cria(&janela);
        combo->addItems({QStringLiteral("BRANCA"), QStringLiteral("PARDA"), QStringLiteral("PRETA")});
        layout->addWidget(combo);
        auto *voltar = new QPushButton(QStringLiteral("Voltar"), &janela);
        layout->addWidget(voltar);
        QObject::connect(voltar, &QPushButton::clicked, &janela, &QDialog::reject);
        ASSERT_TRUE(mostra(janela));
        combo->setFocus();
        combo->showPopup();
        QApplication::processEvents();
        ASSERT_TRUE(combo->view()->isVisible());
        QSignalSpy cliques(voltar, &QPushButton::clicked);
        cliqueReal(voltar);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(cliques.count(), 1);
        EXPECT_FALSE(janela.isVisible());
        EXPECT_EQ(janela.result(), QDialog::Rejected);
    }
}

// Styles that open a combo's list below the box, not over it.
class ListBelowStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        return hint == QStyle::SH_ComboBox_Popup ? 0 : QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

TEST(Picker, AClickOnTheBoxWhileItsListIsOpenOnlyClosesTheList)
{
    QWidget janela;
    ListBelowStyle estilo;
    auto *layout = new QVBoxLayout(&janela);
    auto *nome = new ui::LookupCombo(&janela);
    nome->setStyle(&estilo);
    nome->addItems({QStringLiteral("DR ANA"), QStringLiteral("DR BRUNO")});
    layout->addWidget(nome);
    layout->addWidget(new QLineEdit(&janela));
    ASSERT_TRUE(mostra(janela));
    nome->setFocus();
    nome->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(nome->view()->isVisible());
    ASSERT_FALSE(nome->view()->window()->geometry().contains(nome->mapToGlobal(nome->rect().center())));
    cliqueReal(nome);
    EXPECT_FALSE(nome->view()->isVisible());
}

// A register where two people bear one name: each row carries its
// record's key and what tells it apart, and the box knows which record the
// user chose by its key, never by the name. A name typed chooses nobody,
// nor does Enter on the row the list highlighted by itself among namesakes.
TEST(TypeAhead, AmongRowsOfOneNameTheBoxKnowsTheOneTheUserChose)
{
    const QList<ui::TypeAheadRow> registro{
        {1, QStringLiteral("ANA SOSIA"), QStringLiteral("Reg. 101")},
        {2, QStringLiteral("ANA SOSIA"), QStringLiteral("Reg. 202")},
        {3, QStringLiteral("ANTONIO"), QStringLiteral("Reg. 303")},
    };
    // The rows from the text typed on, as a register's screen is read.
    auto fonte = [registro](const QString &digitado) {
        QList<ui::TypeAheadRow> tela;
        for (const ui::TypeAheadRow &r : registro)
            if (r.text >= digitado)
                tela << r;
        return tela;
    };
    auto tecla = [](Qt::Key k) {
        QWidget *alvo = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        ASSERT_TRUE(alvo);
        QTest::keyClick(alvo, k);
        QApplication::processEvents();
    };
    auto clicaLinha = [](QAbstractItemView *lista, int linha) {
        ASSERT_TRUE(lista->isVisible());
        const QRect r = lista->visualRect(lista->model()->index(linha, 0));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    };
    struct Caso
    {
        const char *nome;
        const char *digitado;
        std::function<void(QComboBox *)> escolhe;
        QVariant chave;  // invalid: nobody chosen
        const char *texto;
    };
    const Caso casos[] = {
        {"the whole name typed, Enter on the row the list highlighted", "ANA SOSIA",
         [&](QComboBox *) { tecla(Qt::Key_Return); }, QVariant(), "ANA SOSIA"},
        {"a prefix typed, Enter on the row the list highlighted", "ANA S",
         [&](QComboBox *) { tecla(Qt::Key_Return); }, QVariant(), "ANA SOSIA"},
        {"moved down to the second of the name, Enter", "ANA SOSIA",
         [&](QComboBox *) {
             tecla(Qt::Key_Down);
             tecla(Qt::Key_Return);
         },
         2, "ANA SOSIA"},
        {"the second of the name clicked in the list typing opened", "ANA SOSIA",
         [&](QComboBox *c) { clicaLinha(c->completer()->popup(), 1); }, 2, "ANA SOSIA"},
        {"the second of the name clicked in the box's own list", "ANA SOSIA",
         [&](QComboBox *c) {
             c->completer()->popup()->hide();
             c->showPopup();
             QApplication::processEvents();
             clicaLinha(c->view(), 1);
         },
         2, "ANA SOSIA"},
        {"a name no other row bears, Enter", "ANT", [&](QComboBox *) { tecla(Qt::Key_Return); }, 3, "ANTONIO"},
        {"chosen, then the name edited", "ANA SOSIA",
         [&](QComboBox *c) {
             clicaLinha(c->completer()->popup(), 1);
             c->setFocus();
             c->lineEdit()->end(false);
             QTest::keyClick(c->lineEdit(), Qt::Key_Backspace);
             QTest::keyClicks(c->lineEdit(), QStringLiteral("A"));
             QApplication::processEvents();
             c->completer()->popup()->hide();
         },
         QVariant(), "ANA SOSIA"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *combo = new QComboBox(&janela);
        layout->addWidget(combo);
        layout->addWidget(new QLineEdit(&janela));
        ui::setTypeAheadSource(combo, fonte);
        ASSERT_TRUE(mostra(janela));
        combo->setFocus();
        QTest::keyClicks(combo->lineEdit(), QString::fromUtf8(c.digitado));
        QApplication::processEvents();
        ASSERT_TRUE(combo->completer()->popup()->isVisible());
        // Each row of the name, when the screen holds them, shows what tells it apart.
        QStringList detalhes;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i) == QLatin1String("ANA SOSIA"))
                detalhes << combo->itemData(i, ui::RowDetailRole).toString();
        if (QString::fromUtf8(c.digitado).startsWith(QLatin1String("ANA"))) {
            EXPECT_EQ(detalhes, QStringList({QStringLiteral("Reg. 101"), QStringLiteral("Reg. 202")}));
        }
        c.escolhe(combo);
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.texto));
        EXPECT_EQ(ui::typeAheadKey(combo), c.chave);
        if (c.chave.isValid()) {
            EXPECT_EQ(combo->toolTip(), registro.value(c.chave.toInt() - 1).detail);
        }
    }
}

// Arriving at the box closes its list (the field is entered anew), but the
// window given back to it, a message closed over it, is no arrival: a list
// opened for the box to choose from stays open.
TEST(TypeAhead, TheWindowGivenBackLeavesTheBoxsListOpen)
{
    const struct { const char *nome; Qt::FocusReason motivo; bool aberta; } casos[] = {
        {"the window given back", Qt::ActiveWindowFocusReason, true},
        {"arriving by Tab", Qt::TabFocusReason, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *combo = new QComboBox(&janela);
        combo->addItems({QStringLiteral("ANA SOSIA"), QStringLiteral("ANA SOSIA"), QStringLiteral("ANTONIO")});
        ui::makeTypeAhead(combo);
        layout->addWidget(combo);
        ASSERT_TRUE(mostra(janela));
        combo->setFocus();
        combo->showPopup();
        QApplication::processEvents();
        ASSERT_TRUE(combo->view()->isVisible());
        QFocusEvent foco(QEvent::FocusIn, c.motivo);
        QApplication::sendEvent(combo->lineEdit(), &foco);
        QApplication::processEvents();
        EXPECT_EQ(combo->view()->isVisible(), c.aberta);
    }
}

} // namespace
