// The CPF/CNPJ edit: check digits, detection, masks, and what happens when
// the user leaves the field or the program sets it.
#include "core/controls/checkdocedit.h"
#include "input.h"
#include "tests/support/responder.h"
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(CheckCPFCGC, CheckDigitsOfCpfAndCnpj)
{
    const struct
    {
        const char *text;
        int kind;
        bool valid;
        const char *result;
    } cases[] = {
        // CPF
        {"123.456.789-09", 0, true, "123.456.789-09"},
        {"12345678909", 0, true, "123.456.789-09"},
        {" 123 456 789 09 ", 0, true, "123.456.789-09"},
        {"123.456.789-00", 0, false, "12345678900"},  // second digit wrong
        {"123.456.789-19", 0, false, "12345678919"},  // first digit wrong
        {"111.111.111-11", 0, true, "111.111.111-11"},
        {"00000000000", 0, true, "000.000.000-00"},
        {"99999999999", 0, true, "999.999.999-99"},
        {"529.982.247-25", 0, true, "529.982.247-25"},
        {"1234567890", 0, false, ""},        // ten digits
        {"123456789012", 0, false, ""},      // twelve
        {"123.456.789-0A", 0, false, ""},    // a letter
        {"   .   .   -  ", 0, false, ""},    // the empty mask
        {"", 0, false, ""},
        // CNPJ
        {"11.222.333/0001-81", 1, true, "11.222.333/0001-81"},
        {"11222333000181", 1, true, "11.222.333/0001-81"},
        {"11.222.333/0001-82", 1, false, "11222333000182"},
        {"11.222.333/0001-91", 1, false, "11222333000191"},
        {"00000000000000", 1, true, "00.000.000/0000-00"},
        {"11111111111111", 1, false, "11111111111111"},
        {"12345678909", 1, false, ""},  // a CPF is no CNPJ
    };
    for (const auto &c : cases) {
        QString result = QStringLiteral("stale");
        EXPECT_EQ(TCustomCheckDocEdit::CheckCPFCGC(QString::fromLatin1(c.text), c.kind, result), c.valid)
            << c.text << " kind " << c.kind;
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.text << " kind " << c.kind;
    }
}

TEST(CheckCPFCGC, DetectByMode)
{
    const struct
    {
        const char *text;
        TCheckDocMode mode;
        bool valid;
        int kind;
        const char *result;
    } cases[] = {
        {"12345678909", moCPF, true, 0, "123.456.789-09"},
        {"11222333000181", moCPF, false, 0, ""},
        {"11222333000181", moCGC, true, 1, "11.222.333/0001-81"},
        {"12345678909", moCGC, false, 1, ""},
        {"12345678909", moAutoDetect, true, 0, "123.456.789-09"},
        {"11.222.333/0001-81", moAutoDetect, true, 1, "11.222.333/0001-81"},
        // Eleven digits with wrong check digits end with the CNPJ attempt's
        // empty result; fourteen with the bare digits.
        {"12345678900", moAutoDetect, false, 0, ""},
        {"11222333000182", moAutoDetect, false, 0, "11222333000182"},
        {"1234", moAutoDetect, false, 0, ""},
    };
    for (const auto &c : cases) {
        int kind = -1;
        QString result;
        EXPECT_EQ(TCustomCheckDocEdit::DetectCPFCGC(QString::fromLatin1(c.text), c.mode, kind, result), c.valid) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text << " mode " << c.mode;
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.text << " mode " << c.mode;
    }
}

TEST(CheckDocEdit, MaskFollowsModeOptionsAndBlank)
{
    const TCheckDocOptions all = opAllowBlankValue | opAllowInvalidExit | opMaskSave | opUseMask;
    const struct
    {
        TCheckDocMode mode;
        TCheckDocOptions options;
        char blank;
        const char *mask;
        const char *emptyText;
    } cases[] = {
        {moCPF, all, '_', "999\\.999\\.999\\-99;1;_", "   .   .   -  "},
        {moCPF, all, ' ', "999\\.999\\.999\\-99;1; ", "   .   .   -  "},
        {moCGC, all, '_', "99\\.999\\.999\\/9999\\-99;1;_", "  .   .   /    -  "},
        {moCPF, all & ~TCheckDocOptions(opMaskSave), '_', "999\\.999\\.999\\-99;0;_", ""},
        {moCPF, all & ~TCheckDocOptions(opUseMask), '_', "", ""},
        {moAutoDetect, all, '_', "", ""},
    };
    for (const auto &c : cases) {
        TCheckDocEdit e;
        e.setDefaultBlank(QLatin1Char(c.blank));
        e.setOptions(c.options);
        e.setMode(c.mode);
        EXPECT_EQ(e.editMask(), QString::fromLatin1(c.mask)) << c.mode << " " << int(c.options);
        EXPECT_EQ(e.ComputedEditMask(), e.editMask());
        EXPECT_EQ(e.text(), QString::fromLatin1(c.emptyText)) << c.mask;
    }

    // The defaults: CPF, all four options, "_".
    TCheckDocEdit d;
    EXPECT_EQ(d.Mode(), moCPF);
    EXPECT_EQ(d.Options(), all);
    EXPECT_EQ(d.DefaultBlank(), QLatin1Char('_'));
    EXPECT_EQ(d.editMask(), QStringLiteral("999\\.999\\.999\\-99;1;_"));
}

// A form with the edit and a second field to move the focus to.
class DocForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&form);
        edit = new TCheckDocEdit(&form);
        edit->setObjectName(QStringLiteral("EdCpf"));
        other = new QLineEdit(&form);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->OnRightCheck = [this](QObject *sender) {
            EXPECT_EQ(sender, edit);
            ++right;
        };
        edit->OnInvalidCheck = [this](QObject *sender) {
            EXPECT_EQ(sender, edit);
            ++invalid;
        };
        input::activate(&form);
    }
    void setUp(TCheckDocMode mode, TCheckDocOptions options = opAllowBlankValue | opAllowInvalidExit | opMaskSave | opUseMask)
    {
        edit->setDefaultBlank(QLatin1Char(' '));
        edit->setOptions(options);
        edit->setMode(mode);
        right = invalid = 0;
    }
    // The user enters the field, types, and leaves it.
    void typeAndLeave(const QString &keys)
    {
        input::focus(edit);
        edit->selectAll();
        input::key(edit, Qt::Key_Delete);
        edit->setCursorPosition(0);
        input::type(edit, keys);
        input::focus(other);
        QApplication::processEvents();
    }

    QWidget form;
    TCheckDocEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    int right = 0;
    int invalid = 0;
    ScriptedResponder responder;
};

TEST_F(DocForm, AutoDetectRewritesOrEmptiesWhatTheUserTyped)
{
    const struct
    {
        const char *typed;
        const char *text;
        int right, invalid;
    } cases[] = {
        {"12345678909", "123.456.789-09", 1, 0},
        {"11222333000181", "11.222.333/0001-81", 1, 0},
        {"1234", "", 1, 0},                       // incomplete: blank
        {"12345678900", "", 1, 0},                // eleven digits, wrong check
        {"11222333000182", "11222333000182", 0, 1},  // fourteen, wrong: kept as typed
        {"123ABC", "", 1, 0},
    };
    setUp(moAutoDetect);
    for (const auto &c : cases) {
        right = invalid = 0;
        typeAndLeave(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text)) << c.typed;
        EXPECT_EQ(right, c.right) << c.typed;
        EXPECT_EQ(invalid, c.invalid) << c.typed;
    }
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_F(DocForm, AutoDetectNeverEmptiesAStoredValue)
{
    setUp(moAutoDetect);
    // Loaded from the database: a valid number is shown in its format, a
    // stored value that is no valid number stays as it was.
    edit->setText(QStringLiteral("12345678909"));
    EXPECT_EQ(edit->text(), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(right, 1);
    for (const char *stored : {"12345678900", "1234", "123.456.789-00"}) {
        edit->setText(QString::fromLatin1(stored));
        EXPECT_EQ(edit->text(), QString::fromLatin1(stored));
    }
    // Passing through the field without typing keeps it too.
    input::focus(edit);
    input::focus(other);
    EXPECT_EQ(edit->text(), QStringLiteral("123.456.789-00"));
    // Clearing (the program setting an empty text) is accepted as blank.
    right = invalid = 0;
    edit->setText(QString());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(right, 1);
    EXPECT_EQ(invalid, 0);
}

TEST_F(DocForm, CpfModeWithTheSystemsOptionsKeepsWhatWasTyped)
{
    setUp(moCPF);
    EXPECT_EQ(edit->text(), QStringLiteral("   .   .   -  "));
    typeAndLeave(QStringLiteral("12345"));
    EXPECT_EQ(edit->text(), QStringLiteral("123.45 .   -  "));
    EXPECT_EQ(right, 1);  // an incomplete entry counts as blank
    right = 0;
    typeAndLeave(QStringLiteral("12345678900"));
    EXPECT_EQ(edit->text(), QStringLiteral("123.456.789-00"));
    EXPECT_EQ(invalid, 1);
    EXPECT_TRUE(edit->text() == QStringLiteral("123.456.789-00"));
    typeAndLeave(QStringLiteral("12345678909"));
    EXPECT_EQ(edit->text(), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(right, 1);
    EXPECT_TRUE(responder.shown().isEmpty());

    // Set by the program: checked at once, the text kept as given.
    right = invalid = 0;
    edit->setText(QStringLiteral("529.982.247-25"));
    EXPECT_EQ(right, 1);
    edit->setText(QStringLiteral("529.982.247-26"));
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("529.982.247-26"));
    // Clearing gives the empty mask.
    edit->clear();
    EXPECT_EQ(edit->text(), QStringLiteral("   .   .   -  "));
}

TEST_F(DocForm, InvalidExitRefusedKeepsTheFocusAndReports)
{
    setUp(moCPF, opAllowBlankValue | opMaskSave | opUseMask);
    edit->setInvalidCPFMessage(QStringLiteral("CPF inválido."));
    edit->setInvalidCGCMessage(QStringLiteral("CNPJ inválido."));

    typeAndLeave(QStringLiteral("12345678900"));
    QApplication::processEvents();
    EXPECT_EQ(invalid, 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->displayText());
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(responder.last(), QStringLiteral("CPF inválido."));
    EXPECT_EQ(responder.shown().last().type, ui::MsgType::Error);

    // A handler receives the refusal instead of a message box.
    QStringList errors;
    edit->OnInvalidError = [&](const EInvalidCPFCGC &e) { errors << e.message(); };
    edit->setMode(moCGC);
    typeAndLeave(QStringLiteral("11222333000182"));
    QApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("CNPJ inválido.")});
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(responder.shown().size(), 1);

    // A valid number leaves quietly; without a message nothing is reported.
    typeAndLeave(QStringLiteral("11222333000181"));
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    edit->setInvalidCGCMessage(QString());
    typeAndLeave(QStringLiteral("11222333000182"));
    QApplication::processEvents();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(edit->hasFocus());  // the focus is still kept
}

} // namespace
