#include "tests/printing/modelos_fixture.h"
#include "core/futil/futil.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/transaction.h"
#include "platform/ui/lookupcombo.h"
#include <algorithm>
#include <functional>

using Store = ModelosTest;

TEST_F(Store, ModelRowsTakeTheirKeysFromTheInsertAndUpdatesNeedAKey)
{
    const int a = dmImpressao->Insere_Altera_Modelo(true, false, -1, 5, 6, 7, 8, 2, QStringLiteral("RECEITA"), QStringLiteral("M"));
    // Another workstation inserts in between: our next key is still ours.
    auto outra = testenv::secondConnection(path);
    outra->executeImmediate(QStringLiteral("insert into modelos (nome) values ('DE OUTRO')"));
    const int b = dmImpressao->Insere_Altera_Modelo(true, false, -1, 0, 0, 0, 0, 1, QStringLiteral("EXAMES"), QStringLiteral("I"));
    EXPECT_GT(a, 0);
    EXPECT_EQ(scalar(QStringLiteral("select nome from modelos where cod_modelo = %1").arg(a)).toString(), QStringLiteral("RECEITA"));
    EXPECT_EQ(scalar(QStringLiteral("select nome from modelos where cod_modelo = %1").arg(b)).toString(), QStringLiteral("EXAMES"));
    EXPECT_EQ(scalar(QStringLiteral("select margem_esquerda || margem_inferior || margem_superior || margem_direita || vias || tam_folha || somente_leitura from modelos where cod_modelo = %1").arg(a)).toString(),
              QStringLiteral("56782MN"));

    EXPECT_EQ(dmImpressao->Insere_Altera_Modelo(true, true, 0, 1, 1, 1, 1, 1, QStringLiteral("X"), QStringLiteral("I")), -2);
    EXPECT_EQ(count(QStringLiteral("modelos where nome = 'X'")), 0);
    EXPECT_EQ(dmImpressao->Insere_Altera_Modelo(true, true, a, 1, 2, 3, 4, 5, QStringLiteral("RECEITA 2"), QStringLiteral("I")), a);
    EXPECT_EQ(scalar(QStringLiteral("select nome || vias from modelos where cod_modelo = %1").arg(a)).toString(), QStringLiteral("RECEITA 25"));
}

TEST_F(Store, SavingAModelTwiceLeavesOneSetOfObjects)
{
    const int m = modelo(QStringLiteral("RECEITA"), {espaco(10, 10, 300, 200), texto(0, 1, 2, QStringLiteral("A")), texto(1, 1, 20, QStringLiteral("B"))});
    std::vector<TdmImpressao::Objeto> rows{{QStringLiteral("TEXTO"), Estado_Objeto(texto(0, 5, 5, QStringLiteral("C")))}};
    EXPECT_EQ(dmImpressao->Salva_Modelo(m, 10, 10, 10, 10, 1, QStringLiteral("RECEITA"), QStringLiteral("I"), rows), m);
    EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(m)), 1);
    const auto lidos = dmImpressao->Objetos_Do_Modelo(m, QStringLiteral("TEXTO"));
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_EQ(lidos[0].ini, rows[0].ini);
}

TEST_F(Store, AModelSaveThatFailsWritesNothing)
{
    const int m = modelo(QStringLiteral("RECEITA"), {texto(0, 1, 2, QStringLiteral("A")), texto(1, 1, 20, QStringLiteral("B"))});
    // The second new object cannot be written (its kind word is too long
    // for the column): the row update and the removal of the old objects go
    // back with it.
    std::vector<TdmImpressao::Objeto> rows{{QStringLiteral("TEXTO"), Estado_Objeto(texto(0, 5, 5, QStringLiteral("C")))},
                                           {QStringLiteral("UMA PALAVRA LONGA"), QByteArray("x")}};
    EXPECT_THROW(dmImpressao->Salva_Modelo(m, 1, 1, 1, 1, 3, QStringLiteral("OUTRO NOME"), QStringLiteral("M"), rows), db::DbError);
    EXPECT_EQ(scalar(QStringLiteral("select nome || vias from modelos where cod_modelo = %1").arg(m)).toString(), QStringLiteral("RECEITA1"));
    EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(m)), 2);
    // The shared write transaction is usable again.
    EXPECT_GT(modelo(QStringLiteral("DEPOIS"), {}), m);
}

// A model's row saved through the copy of it its designer loaded: a column
// another workstation changed meanwhile that this save leaves alone keeps the
// other's value; one changed at both places refuses the save, naming the
// column; a row gone is a model that no longer exists. Nothing is written by
// a refused save, its objects included.
TEST_F(Store, AModelRowSavedThroughItsLoadedCopyWritesOnlyWhatThisSaveChanged)
{
    struct Caso
    {
        const char *nome;
        const char *la;       // the other workstation's statement (%1: the model)
        const char *nomeAqui; // the name this save gives the model
        const char *resultado;  // "", "refused" or "deleted"
        const char *gravado;  // nome|margem_esquerda|vias stored afterwards ("" none)
    };
    const Caso casos[] = {
        {"a margin changed there, the name here: both kept", "update modelos set margem_esquerda = 25 where cod_modelo = %1",
         "RECEITA NOVA", "", "RECEITA NOVA|25|1"},
        {"the name changed at both: refused", "update modelos set nome = 'DE LA' where cod_modelo = %1", "DAQUI",
         "refused", "DE LA|10|1"},
        {"deleted there", "delete from obejetos_modelos where cod_modelo = %1;delete from modelos where cod_modelo = %1",
         "RECEITA NOVA", "deleted", ""},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int m = modelo(QStringLiteral("RECEITA %1").arg(++n), {texto(0, 1, 2, QStringLiteral("A"))});
        db::LoadedRow copia(QStringLiteral("MODELOS"), {{QStringLiteral("COD_MODELO"), m}});
        {
            db::Query q(&DmDB->Trans);
            q.setSql(QStringLiteral("select * from modelos where cod_modelo = %1").arg(m));
            q.open();
            copia.loadFrom(q);
        }
        {
            testenv::OtherWorkstation outra(path);
            for (const QString &sql : QString::fromLatin1(c.la).split(QLatin1Char(';')))
                outra.execute(sql.arg(m));
            outra.transaction.commit();
        }
        std::vector<TdmImpressao::Objeto> rows{{QStringLiteral("TEXTO"), Estado_Objeto(texto(0, 5, 5, QStringLiteral("B")))}};
        const QString resultado = QString::fromLatin1(c.resultado);
        try {
            EXPECT_EQ(dmImpressao->Salva_Modelo(m, 10, 10, 10, 10, 1, QString::fromLatin1(c.nomeAqui), QStringLiteral("I"),
                                                rows, nullptr, nullptr, -1, &copia),
                      m);
            EXPECT_EQ(resultado, QString());
        } catch (const Modelo_Inexistente &) {
            EXPECT_EQ(resultado, QStringLiteral("deleted"));
        } catch (const ObjectsChangedElsewhere &e) {
            EXPECT_EQ(resultado, QStringLiteral("refused"));
            EXPECT_EQ(e.modelo.conflicts, QStringList{QStringLiteral("NOME")});
            EXPECT_EQ(copia.storedElsewhere(QStringLiteral("NOME")).toString(), QStringLiteral("DE LA"));
        }
        if (*c.gravado == 0) {
            EXPECT_EQ(count(QStringLiteral("modelos where cod_modelo = %1").arg(m)), 0);
            EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(m)), 0);  // none put under its code
            continue;
        }
        EXPECT_EQ(scalar(QStringLiteral("select nome || '|' || margem_esquerda || '|' || vias from modelos where cod_modelo = %1")
                             .arg(m))
                      .toString(),
                  QString::fromLatin1(c.gravado));
        const auto textos = dmImpressao->Objetos_Do_Modelo(m, QStringLiteral("TEXTO"));
        ASSERT_EQ(textos.size(), 1u);
        ObjetoModelo o = ObjetoModelo::Novo(TipoObjeto::Texto);
        Carrega_Objeto(textos[0].ini, o);
        EXPECT_EQ(o.caption, resultado.isEmpty() ? QStringLiteral("B") : QStringLiteral("A"));
    }
}

// A model saved under a new name from another is the whole model: the
// objects the designer's sheet held (as it holds them now) and, as stored,
// every row it did not show: 60 texts of which a sheet shows 51, and a state
// it cannot read. The source is left as it was.
TEST_F(Store, ANewModelSavedFromAnotherHoldsEveryStoredObjectOfIt)
{
    std::vector<ObjetoModelo> objetos;
    for (int i = 0; i < 60; ++i)
        objetos.push_back(texto(i, 5, 10 * i, QStringLiteral("T%1").arg(i)));
    const int origem = modelo(QStringLiteral("GRANDE"), objetos);
    dmImpressao->Insere_Objeto(true, origem, QStringLiteral("BANCO"), QByteArray("lixo\0ilegivel", 13));
    const auto linhas = [](int m) {
        QList<QPair<int, QByteArray>> out;
        for (const char *t : {"TEXTO", "BANCO"})
            for (const auto &l : dmImpressao->Objetos_Do_Modelo(m, QString::fromUtf8(t)))
                out.append({l.cod_objeto, l.ini});
        return out;
    };
    const QList<QPair<int, QByteArray>> antes = linhas(origem);
    ASSERT_EQ(antes.size(), 61);

    // What a sheet read of it: the first 51 texts; the first one was moved
    // there and the last one deleted.
    std::vector<db::LoadedRow> carregados;
    std::vector<TdmImpressao::Objeto> naFolha;
    for (int i = 0; i < 51; ++i) {
        carregados.push_back(TdmImpressao::loadedObject(origem, antes[i].first, antes[i].second, antes[i].second));
        if (i < 50)
            naFolha.push_back({QStringLiteral("TEXTO"), i == 0 ? Estado_Objeto(texto(0, 99, 0, QStringLiteral("T0"))) : antes[i].second});
    }
    std::vector<int> chaves;
    const int copia = dmImpressao->Salva_Modelo(-1, 10, 10, 10, 10, 1, QStringLiteral("COPIA"), QStringLiteral("I"), naFolha,
                                                &carregados, &chaves, origem);
    ASSERT_GT(copia, origem);
    EXPECT_EQ(chaves.size(), naFolha.size());

    // The sheet's objects first, then every row it did not read, as stored
    // and in their order; each in a row of its own.
    QList<QByteArray> esperado;
    for (const auto &o : naFolha)
        esperado << o.ini;
    for (int i = 51; i < antes.size(); ++i)
        esperado << antes[i].second;
    QList<QByteArray> copiados;
    for (const auto &l : linhas(copia)) {
        copiados << l.second;
        EXPECT_FALSE(std::any_of(antes.begin(), antes.end(), [&](const auto &a) { return a.first == l.first; }));
    }
    EXPECT_EQ(copiados.size(), 60);
    EXPECT_EQ(copiados, esperado);
    EXPECT_EQ(linhas(origem), antes);
}

TEST_F(Store, StatesWithZeroBytesComeBackByteForByte)
{
    const QByteArray jpeg = referencia(QStringLiteral("figura0_jpeg.bin"));
    ASSERT_GT(jpeg.size(), 4000);
    ASSERT_TRUE(jpeg.contains('\0'));
    const int m = modelo(QStringLiteral("LOGO"), {});
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("FIGURA"), jpeg);
    const auto lidos = dmImpressao->Objetos_Do_Modelo(m, QStringLiteral("FIGURA"));
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_EQ(lidos[0].ini, jpeg);

    // The copy buffer, shared by every workstation.
    dmImpressao->Copiar_Objeto(jpeg, QStringLiteral("FIGURA"));
    TdmImpressao outra;
    QByteArray ini;
    QString tipo;
    ASSERT_TRUE(outra.Le_Copia(&ini, &tipo));
    EXPECT_EQ(ini, jpeg);
    EXPECT_EQ(tipo, QStringLiteral("FIGURA"));
}

TEST_F(Store, AStateLargerThanAStateMayBeIsRefusedWithoutBeingRead)
{
    entra(usuario(QStringLiteral("ANA"), QStringLiteral("S")), QStringLiteral("ANA"), QStringLiteral("S"));
    const QByteArray enorme(int(TdmImpressao::Limite_Estado) + 1, 'x');
    const QByteArray normal = Estado_Objeto(texto(0, 1, 2, QStringLiteral("A")));
    const int m = modelo(QStringLiteral("ENORME"), {});
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("TEXTO"), normal);
    dmImpressao->Insere_Objeto(true, m, QStringLiteral("TEXTO"), enorme);
    const auto lidos = dmImpressao->Objetos_Do_Modelo(m, QStringLiteral("TEXTO"));
    ASSERT_EQ(lidos.size(), 2u);
    EXPECT_EQ(lidos[0].ini, normal);
    EXPECT_FALSE(lidos[0].grande());
    // Its size is known; none of its bytes were fetched.
    EXPECT_TRUE(lidos[1].ini.isEmpty());
    EXPECT_EQ(lidos[1].tamanho, enorme.size());
    EXPECT_TRUE(lidos[1].grande());
    // The document prints without it, and says so.
    const report::Document d = gera(m, QString(), 0);
    EXPECT_EQ(textos(d, 0), QStringList{QStringLiteral("A")});
    EXPECT_EQ(gerado.Avisos, QStringList{QStringLiteral("1 objeto(s) do modelo não puderam ser lidos e não serão impressos.")});

    // The copy buffer likewise.
    dmImpressao->Copiar_Objeto(enorme, QStringLiteral("TEXTO"));
    QByteArray ini;
    QString tipo;
    qint64 tamanho = 0;
    ASSERT_TRUE(dmImpressao->Le_Copia(&ini, &tipo, &tamanho));
    EXPECT_TRUE(ini.isEmpty());
    EXPECT_EQ(tamanho, enorme.size());
    EXPECT_EQ(tipo, QStringLiteral("TEXTO"));
}

TEST_F(Store, CopyRowsNameEachCopy)
{
    struct Caso { int vias; QStringList esperado; };
    const Caso casos[] = {
        {5, {QStringLiteral("1ª Via - Farmácia"), QStringLiteral("2ª Via - Paciente"), QStringLiteral("3ª Via"),
             QStringLiteral("4ª Via"), QStringLiteral("5ª Via")}},
        {0, {QStringLiteral("1ª Via - Farmácia")}},
        {2, {QStringLiteral("1ª Via - Farmácia"), QStringLiteral("2ª Via - Paciente")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.vias);
        ASSERT_TRUE(dmImpressao->Prepara_Paginas(7, c.vias));
        dmImpressao->Abre_Paginas(7);
        QStringList vias;
        for (dmImpressao->Qy_paginas.first(); !dmImpressao->Qy_paginas.eof(); dmImpressao->Qy_paginas.next())
            vias << dmImpressao->Qy_paginas.field(QStringLiteral("num_via")).asString();
        EXPECT_EQ(vias, c.esperado);
        EXPECT_EQ(dmImpressao->Qy_paginas.field(QStringLiteral("num_via")).displayLabel(), QStringLiteral("Número da Via"));
    }
    // Another user's rows are not touched.
    ASSERT_TRUE(dmImpressao->Prepara_Paginas(8, 3));
    ASSERT_TRUE(dmImpressao->Prepara_Paginas(7, 1));
    EXPECT_EQ(count(QStringLiteral("paginas where cod_usuario = 8")), 3);
}

// Model 0 is seeded read-only, and no write of the store reaches it: an
// update of its row is refused, a save under its code makes a new model, and
// it is never deleted.
TEST_F(Store, TheSeedModelIsThereAndProtected)
{
    EXPECT_EQ(scalar(QStringLiteral("select nome || somente_leitura from modelos where cod_modelo = 0")).toString(), QStringLiteral("MODELOS"));
    const auto semente = [this] {
        QStringList linhas{scalar(QStringLiteral("select nome || '/' || somente_leitura || '/' || margem_esquerda || '/' || "
                                                 "margem_inferior || '/' || margem_superior || '/' || margem_direita || '/' || "
                                                 "vias || '/' || tam_folha from modelos where cod_modelo = 0"))
                               .toString()};
        linhas << QString::number(count(QStringLiteral("obejetos_modelos where cod_modelo = 0")));
        for (TipoObjeto tipo : {TipoObjeto::Espaco, TipoObjeto::Texto, TipoObjeto::Banco, TipoObjeto::Linha, TipoObjeto::Figura})
            for (const TdmImpressao::Linha_Objeto &o : dmImpressao->Objetos_Do_Modelo(0, Palavra_Tipo(tipo)))
                linhas << QString::number(o.cod_objeto) + QLatin1Char(' ') + QString::fromLatin1(o.ini.toHex());
        return linhas;
    };
    const QStringList antes = semente();
    ASSERT_GT(antes.size(), 2) << "the seed model has no objects";

    const std::vector<TdmImpressao::Objeto> outros{{QStringLiteral("TEXTO"), Estado_Objeto(texto(0, 5, 5, QStringLiteral("C")))}};
    struct Caso { const char *nome; std::function<void()> tenta; };
    const Caso casos[] = {
        {"an update of its row",
         [] { EXPECT_EQ(dmImpressao->Insere_Altera_Modelo(true, true, 0, 1, 1, 1, 1, 3, QStringLiteral("MODELO"), QStringLiteral("M")), -2); }},
        {"a save under its code",
         [&] {
             const int nova = dmImpressao->Salva_Modelo(0, 1, 1, 1, 1, 3, QStringLiteral("MODELO"), QStringLiteral("M"), outros);
             EXPECT_GT(nova, 0);
             EXPECT_EQ(count(QStringLiteral("obejetos_modelos where cod_modelo = %1").arg(nova)), 1);
         }},
        {"a delete", [] { EXPECT_FALSE(dmImpressao->Exclui_Modelo(0)); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.tenta();
        EXPECT_EQ(semente(), antes);
    }
}

TEST_F(Store, TheModelLookupOffersASavedModelAtOnceAndDropsADeletedOne)
{
    // The lookup "modelos" as the main window registers it, shown by a
    // document dialog's "Modelo:" list.
    FUtil->SQL_Add_Combo(QStringLiteral("modelos"), &dmImpressao->qy_modelos);
    FUtil->SQL_Open_Combos(QStringLiteral("modelos"));
    ui::LookupCombo combo;
    combo.setLookupSource(&dmImpressao->qy_modelos, QStringLiteral("COD_MODELO"), QStringLiteral("NOME"));
    auto nomes = [&combo] {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out << combo.itemText(i);
        return out;
    };
    ASSERT_EQ(nomes(), QStringList{QStringLiteral("MODELO")});
    const int teste = modelo(QStringLiteral("TESTE"), {texto(0, 1, 2, QStringLiteral("A"))});
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("MODELO"), QStringLiteral("TESTE")}));
    dmImpressao->Salva_Modelo(teste, 10, 10, 10, 10, 1, QStringLiteral("RECEITA"), QStringLiteral("I"), {});
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("MODELO"), QStringLiteral("RECEITA")}));
    ASSERT_TRUE(dmImpressao->Exclui_Modelo(teste));
    EXPECT_EQ(nomes(), QStringList{QStringLiteral("MODELO")});
}
