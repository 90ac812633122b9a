// Keyboard conventions that hold in every window, configured or not.
#include "platform/ui/keyboard.h"
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(Keyboard, EveryMemoPassesTabOnAndKeepsEnterForItsLinesUnlessItTakesTabs)
{
    // aceitaTab marks the memo set up by ui::setTakesTabs. Tab must then type a tab character and
    // leave the focus where it is.
    struct Caso { const char *nome; std::function<QWidget *(QWidget *)> cria; bool aceitaTab; };
    const Caso casos[] = {
        {"plain memo", [](QWidget *p) { return new QPlainTextEdit(p); }, false},
        {"rich memo", [](QWidget *p) { return new QTextEdit(p); }, false},
        {"a memo that takes tabs", [](QWidget *p) {
             auto *m = new QPlainTextEdit(p);
             ui::setTakesTabs(m);
             return m;
         }, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *antes = new QLineEdit(&janela);
        QWidget *memo = c.cria(&janela);
        auto *depois = new QLineEdit(&janela);
        layout->addWidget(antes);
        layout->addWidget(memo);
        layout->addWidget(depois);
        janela.show();
        QApplication::setActiveWindow(&janela);
        // The focus reason matches how the tab chain would bring the focus here.
        memo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(memo, QStringLiteral("A"));
        // Return makes a new line in every memo, so before Tab each memo holds "A\nB".
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("B"));
        QTest::keyClick(memo, Qt::Key_Tab);
        // The static_cast is valid because the cases create only QPlainTextEdit or QTextEdit.
        auto texto = [memo] {
            if (auto *p = qobject_cast<QPlainTextEdit *>(memo))
                return p->toPlainText();
            return static_cast<QTextEdit *>(memo)->toPlainText();
        };
        if (c.aceitaTab) {
            EXPECT_TRUE(memo->hasFocus());
            EXPECT_EQ(texto(), QStringLiteral("A\nB\t"));
            continue;
        }
        EXPECT_EQ(texto(), QStringLiteral("A\nB"));
        EXPECT_TRUE(depois->hasFocus());
        // Shift+Tab must step back through the memo to antes. This shows the memo stays in the tab
        // chain in both directions.
        QTest::keyClick(depois, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(memo->hasFocus());
        QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(antes->hasFocus());
    }
}
