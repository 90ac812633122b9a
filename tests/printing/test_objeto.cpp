/*
 * Checks the layer that turns a model object into its stored state and back. Estado_Objeto writes
 * an ObjetoModelo as bytes, and Carrega_Objeto fills an existing object from such bytes. Reference
 * states from the fixture must load and then be written back byte for byte. Properties a state
 * lacks must keep the receiving object's values. A damaged or over-budget state must raise
 * ErroEstado with a message and leave the target exactly as it was. A seeded mutation loop and a
 * hand-built stream::Component also check that properties the object does not model survive a
 * re-save, in the order they came.
 */
#include "tests/printing/modelos_fixture.h"
#include <random>

TEST(ObjetoModelo, ReferenceStatesLoadAndOurWriterGivesTheSameBytes)
{
    struct Caso { const char *arquivo; TipoObjeto tipo; };
    // One reference state per object kind, and two for TEXTO, so that a plain label and a label
    // with an explicit font both go through the same round trip.
    const Caso casos[] = {{"texto0.bin", TipoObjeto::Texto}, {"texto7_font.bin", TipoObjeto::Texto},
                          {"espaco.bin", TipoObjeto::Espaco}, {"linha1.bin", TipoObjeto::Linha},
                          {"figura0_jpeg.bin", TipoObjeto::Figura}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.arquivo);
        // Each state is loaded into a fresh object of its kind and written back. Equal bytes show
        // that nothing was dropped, reordered or encoded differently on the way.
        const QByteArray estado = ModelosTest::referencia(QString::fromLatin1(c.arquivo));
        ObjetoModelo o = ObjetoModelo::Novo(c.tipo);
        Carrega_Objeto(estado, o);
        EXPECT_EQ(Estado_Objeto(o), estado);
    }

    ObjetoModelo t = ObjetoModelo::Novo(TipoObjeto::Texto);
    // Beyond byte equality, the state with a font must decode into the modelled fields: name, tag,
    // caption, alignment and every font attribute, with fonteEscolhida set.
    Carrega_Objeto(ModelosTest::referencia(QStringLiteral("texto7_font.bin")), t);
    EXPECT_EQ(t.nome, QStringLiteral("Texto7"));
    EXPECT_EQ(t.tag, 7);
    EXPECT_EQ(t.caption, QStringLiteral("CRM 12345 - Clínica São José"));
    EXPECT_EQ(t.alinhamento, 1);
    EXPECT_TRUE(t.fonteEscolhida);
    EXPECT_EQ(t.fonte.family, QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(t.fonte.pointSize, 12);
    EXPECT_TRUE(t.fonte.bold && t.fonte.italic && !t.fonte.underline);
    EXPECT_EQ(t.fonte.color, QColor(Qt::red));

    ObjetoModelo f = ObjetoModelo::Novo(TipoObjeto::Figura);
    Carrega_Objeto(ModelosTest::referencia(QStringLiteral("figura0_jpeg.bin")), f);
    // A figure keeps the class name of its picture and both help fields, and its picture must
    // decode to a non-null image.
    EXPECT_EQ(f.classeFigura(), QByteArray("TJPEGImage"));
    EXPECT_EQ(f.helpContext, 50);
    EXPECT_EQ(f.helpKeyword, QStringLiteral("C:\\Salvora\\logo.jpg"));
    EXPECT_FALSE(f.imagem().isNull());

    ObjetoModelo l = ObjetoModelo::Novo(TipoObjeto::Linha);
    Carrega_Objeto(ModelosTest::referencia(QStringLiteral("linha1.bin")), l);
    // Pen and brush colours are expected to differ, so a load that swapped the two fields would
    // fail here.
    EXPECT_EQ(l.corCaneta, QColor(Qt::white));
    EXPECT_EQ(l.corPincel, QColor(Qt::black));
    EXPECT_EQ(l.larguraCaneta, 3);
    EXPECT_EQ(l.width, 700);
}

TEST(ObjetoModelo, WhatAStateDoesNotCarryStaysAsItWas)
{
    // The ESPAÇO block has no name; a TEXTO without a caption keeps the
    // receiving label's; index 0 stores no Tag.
    ObjetoModelo e = ObjetoModelo::Novo(TipoObjeto::Espaco, QStringLiteral("LAux"));
    Carrega_Objeto(ModelosTest::referencia(QStringLiteral("espaco.bin")), e);
    // After the load the espaço has an empty name rather than the LAux given to Novo, autoSize off
    // and a single border.
    EXPECT_TRUE(e.nome.isEmpty());
    EXPECT_FALSE(e.autoSize);
    EXPECT_EQ(e.borda, QStringLiteral("sbsSingle"));

    // Index 0 and an empty caption. Per the note above, the state written from this object carries
    // no Tag or Caption, so the target's 3 and LAux must survive while its name and left still
    // load from the state.
    ObjetoModelo vazio = ModelosTest::texto(0, 10, 20, QString());
    ObjetoModelo alvo = ObjetoModelo::Novo(TipoObjeto::Texto, QStringLiteral("LAux"));
    alvo.caption = QStringLiteral("LAux");
    alvo.tag = 3;
    Carrega_Objeto(Estado_Objeto(vazio), alvo);
    EXPECT_EQ(alvo.caption, QStringLiteral("LAux"));
    EXPECT_EQ(alvo.tag, 3);
    EXPECT_EQ(alvo.nome, QStringLiteral("Texto0"));
    EXPECT_EQ(alvo.left, 10);
    EXPECT_FALSE(alvo.fonteEscolhida);

    // A font chosen in our designer survives a write and a read.
    ObjetoModelo comFonte = ModelosTest::texto(4, 1, 1, QStringLiteral("Olá"), TipoObjeto::Banco);
    // fonteEscolhida must be set for the font to be part of the state. Each colour channel gets a
    // different value, so a mixed-up channel order would show.
    comFonte.fonteEscolhida = true;
    comFonte.fonte.family = QStringLiteral("Arial");
    comFonte.fonte.pointSize = 15;
    comFonte.fonte.underline = true;
    comFonte.fonte.color = QColor(0x12, 0x34, 0x56);
    ObjetoModelo lido = ObjetoModelo::Novo(TipoObjeto::Banco);
    Carrega_Objeto(Estado_Objeto(comFonte), lido);
    // Whole-font equality checks family, size, underline and colour in one comparison; the Banco
    // object's non-zero tag must also be stored.
    EXPECT_EQ(lido.fonte, comFonte.fonte);
    EXPECT_EQ(lido.tag, 4);
}

TEST(ObjetoModelo, ADamagedStateLeavesTheObjectUntouched)
{
    ObjetoModelo bom = ModelosTest::texto(2, 10, 20, QStringLiteral("X"));
    // A valid state that every damaged variant below is derived from or compared with.
    const QByteArray estado = Estado_Objeto(bom);
    struct Caso { const char *nome; QByteArray dados; };
    QByteArray tipoErrado = estado;
    // Only one byte next to the Left name is changed, so this variant differs from the valid state
    // in nothing but the kind of that one property.
    tipoErrado.replace(QByteArray("\x04Left\x02", 6), QByteArray("\x04Left\x08", 6));  // Left = False
    // Three ways to fail: a stream cut halfway, bytes that are no stream at all, and a well-formed
    // stream with one property of the wrong kind.
    const Caso casos[] = {
        {"cut", estado.left(estado.size() / 2)},
        {"not a stream", QByteArray("texto qualquer")},
        {"a property of the wrong kind", tipoErrado},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ObjetoModelo alvo = ObjetoModelo::Novo(TipoObjeto::Texto, QStringLiteral("LAux"));
        alvo.caption = QStringLiteral("LAux");
        // Loading must throw. Reaching ADD_FAILURE means the damaged bytes were accepted.
        try {
            Carrega_Objeto(c.dados, alvo);
            ADD_FAILURE() << "accepted";
        } catch (const ErroEstado &e) {
            EXPECT_FALSE(e.texto().isEmpty());
        }
        // Name, caption and left must all be as they were before the call, so a load that fails
        // part of the way through must not have written any field.
        EXPECT_EQ(alvo.nome, QStringLiteral("LAux"));
        EXPECT_EQ(alvo.caption, QStringLiteral("LAux"));
        EXPECT_EQ(alvo.left, 0);
    }
}

TEST(ObjetoModelo, MutatedStatesOfEveryKindNeverCrashTheLoader)
{
    // Bounded, fixed seed: the object layer over the codec, the picture
    // decoder included, takes damaged states without crashing.
    std::vector<QByteArray> sementes;
    // Every reference state, the JPEG figure included, serves as a seed for mutation.
    for (const char *n : {"texto0.bin", "texto7_font.bin", "espaco.bin", "linha1.bin", "figura0_jpeg.bin"})
        sementes.push_back(ModelosTest::referencia(QString::fromLatin1(n)));
    // A fixed seed makes every run apply the same mutations, so a crash is reproducible.
    std::mt19937 rng(4101);
    int aceitos = 0, recusados = 0;
    for (int volta = 0; volta < 3000; ++volta) {
        QByteArray d = sementes[rng() % sementes.size()];
        // One to six edits per round. About one edit in four truncates at a random offset; the
        // rest overwrite a byte with a random value. The isEmpty check stops the edits once a
        // truncation at offset 0 has emptied the buffer, since rng() % d.size() would otherwise
        // divide by zero.
        for (int e = 0, n = 1 + rng() % 6; e < n && !d.isEmpty(); ++e) {
            const int at = int(rng() % d.size());
            if (rng() % 4 == 0)
                d.truncate(at);
            else
                d[at] = char(rng() % 256);
        }
        // The target is always a Figura, so text, space and line states are loaded into a figure
        // object as well.
        ObjetoModelo o = ObjetoModelo::Novo(TipoObjeto::Figura, QStringLiteral("FAux"));
        try {
            Carrega_Objeto(d, o);
            // After an accepted load the picture is also requested, so mutated image bytes that
            // got through the loader still reach the decoder.
            ++aceitos;
            (void)o.imagem();
        } catch (const ErroEstado &) {
            ++recusados;
        }
    }
    // Requiring both counts to exceed 100 shows the mutations give a real mix: they are neither
    // all refused at once nor all harmlessly accepted.
    EXPECT_GT(aceitos, 100);
    EXPECT_GT(recusados, 100);
}

TEST(ObjetoModelo, ReSavingKeepsWhatTheObjectDoesNotModelAsItCame)
{
    // A label written elsewhere: a tab order and a cursor, a charset of its
    // own, colours by names the object does not know.
    stream::Component c;
    // The component is built with the stream codec directly, not through Estado_Objeto, so it can
    // hold properties the object does not model.
    c.className = "TLabel";
    c.name = "Texto2";
    auto poe = [&c](const char *n, const stream::Value &v) { c.properties.push_back({n, v}); };
    poe("Tag", stream::Value::fromInteger(2));
    poe("Left", stream::Value::fromInteger(40));
    poe("Top", stream::Value::fromInteger(30));
    poe("Width", stream::Value::fromInteger(90));
    poe("Height", stream::Value::fromInteger(13));
    poe("Cursor", stream::Value::fromIdent("crHandPoint"));
    poe("Hint", stream::Value::fromText(QStringLiteral("TEXTO")));
    poe("Caption", stream::Value::fromText(QStringLiteral("Clínica")));
    poe("Font.Charset", stream::Value::fromIdent("ANSI_CHARSET"));
    poe("Font.Color", stream::Value::fromIdent("clHighlight"));
    poe("Font.Height", stream::Value::fromInteger(-13));
    poe("Font.Name", stream::Value::fromText(QStringLiteral("Arial")));
    poe("Font.Style", stream::Value::fromSet({}));
    poe("ParentFont", stream::Value::fromBool(false));
    poe("TabOrder", stream::Value::fromInteger(4));
    const QByteArray estado = stream::write(c);
    ObjetoModelo o = ObjetoModelo::Novo(TipoObjeto::Texto, QStringLiteral("LAux"));
    Carrega_Objeto(estado, o);
    // Before anything is changed, the unmodelled Cursor, TabOrder, charset and named colour must
    // come back byte for byte.
    EXPECT_EQ(Estado_Objeto(o), estado);

    // Moved on the sheet: the move is saved, the rest stays as it came.
    o.left = 120;
    // Only Left has changed. The re-read component must show it as 120 and every unmodelled
    // property with its original value.
    const stream::Component salvo = stream::read(Estado_Objeto(o));
    ASSERT_TRUE(salvo.value("Left"));
    EXPECT_EQ(salvo.value("Left")->toInteger(), 120);
    struct Caso { const char *nome; stream::Value valor; };
    const Caso casos[] = {{"Cursor", stream::Value::fromIdent("crHandPoint")},
                          {"TabOrder", stream::Value::fromInteger(4)},
                          {"Font.Charset", stream::Value::fromIdent("ANSI_CHARSET")},
                          {"Font.Color", stream::Value::fromIdent("clHighlight")}};
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        ASSERT_TRUE(salvo.value(k.nome));
        EXPECT_TRUE(*salvo.value(k.nome) == k.valor);
    }
    // In the order they came: the cursor after the height, the tab order last.
    QList<QByteArray> nomes;
    for (const stream::Property &p : salvo.properties)
        nomes << p.name;
    // Cursor came right after Height and TabOrder came last. The writer must put kept properties
    // back at their original positions, not append them at the end.
    EXPECT_EQ(nomes.indexOf("Cursor"), nomes.indexOf("Height") + 1);
    EXPECT_EQ(nomes.last(), QByteArray("TabOrder"));
    // A colour the user changes is written as the new colour.
    o.fonte.color = Qt::red;
    // Once the user changes the colour, the kept clHighlight identifier gives way and the new
    // colour is written as the clRed identifier.
    EXPECT_EQ(stream::read(Estado_Objeto(o)).value("Font.Color")->bytes, QByteArray("clRed"));
}

TEST(ObjetoModelo, FontSizesAndTextsBeyondTheirBudgetsAreRefusedInWords)
{
    // A label as another program may have written it, with one property
    // set to the value under test.
    auto estado = [](const char *nome, const stream::Value &v) {
        stream::Component c;
        c.className = "TLabel";
        c.name = "Texto0";
        c.properties.push_back({"Left", stream::Value::fromInteger(10)});
        c.properties.push_back({nome, v});
        return stream::write(c);
    };
    // Builds an Int32 value directly, so the test itself sets the stored kind for INT32_MIN and
    // for the font limits.
    auto inteiro32 = [](qint64 n) {
        stream::Value v;
        v.type = stream::ValueType::Int32;
        v.integer = n;
        return v;
    };
    // Exactly Limite_Texto_Objeto characters. This caption is accepted, while one character more
    // is refused.
    const QString noLimite(Limite_Texto_Objeto, QLatin1Char('x'));
    struct Caso { const char *nome; QByteArray dados; const char *recusa; double pontos; };
    // Accepted cases carry the point size they expect. A height of -13 px gives 13 × 72 / 96 =
    // 9.75 pt. The largest allowed size is kept as it is. A caption with no font property leaves
    // the size at 8.
    const Caso casos[] = {
        {"height of the most negative integer", estado("Font.Height", inteiro32(INT32_MIN)), "fora do intervalo", 0},
        {"size of the most negative integer", estado("Font.Size", inteiro32(INT32_MIN)), "fora do intervalo", 0},
        {"size above the largest font", estado("Font.Size", inteiro32(Limite_Fonte_Pontos + 1)), "fora do intervalo", 0},
        {"height of 13 px", estado("Font.Height", inteiro32(-13)), nullptr, 9.75},
        {"the largest font", estado("Font.Size", inteiro32(Limite_Fonte_Pontos)), nullptr, Limite_Fonte_Pontos},
        {"caption one character over the budget", estado("Caption", stream::Value::fromText(noLimite + QLatin1Char('x'))),
         "acima do limite de 10000", 0},
        {"a four-megabyte caption", estado("Caption", stream::Value::fromText(QString(4 * 1024 * 1024, QLatin1Char('y')))),
         "acima do limite de 10000", 0},
        {"caption at the budget", estado("Caption", stream::Value::fromText(noLimite)), nullptr, 8},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ObjetoModelo o = ObjetoModelo::Novo(TipoObjeto::Texto, QStringLiteral("LAux"));
        // An accepted state must load without throwing and must have set Left to 10.
        if (!c.recusa) {
            ASSERT_NO_THROW(Carrega_Objeto(c.dados, o));
            EXPECT_DOUBLE_EQ(o.fonte.pointSize, c.pontos);
            EXPECT_EQ(o.left, 10);
            continue;
        }
        try {
            Carrega_Objeto(c.dados, o);
            ADD_FAILURE() << "accepted";
        } catch (const ErroEstado &e) {
            // The refusal text must contain the words given for the case, so the user is told the
            // reason in words.
            EXPECT_TRUE(e.texto().contains(QString::fromUtf8(c.recusa))) << e.texto().toStdString();
            EXPECT_EQ(o.left, 0);  // left as it was
        }
    }
}
