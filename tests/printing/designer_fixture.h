#pragma once
// The print-model designer over a practice database of the test's own: an
// administrator logged in, the font and picture dialogs answered by the test,
// the name and open dialogs driven through the modal executor.
#include "tests/printing/modelos_fixture.h"
#include "core/family/editdialog.h"
#include "printing/designer/abrir_modelo.h"
#include "printing/designer/config_modelos.h"
#include "printing/designer/frimpressao.h"
#include "printing/designer/objeto_folha.h"
#include "platform/ui/bitbtn.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QLineEdit>
#include <QStringList>
#include <functional>
#include <optional>

class DesignerTest : public ModelosTest
{
public:
    void SetUp() override
    {
        ModelosTest::SetUp();
        admin = usuario(QStringLiteral("ANA"), QStringLiteral("A"));
        entra(admin, QStringLiteral("ANA"), QStringLiteral("A"));
        TFConfig_Modelos_Impressao::Pasta_Dados = [this] { return dir.path() + QStringLiteral("/"); };
        TFConfig_Modelos_Impressao::Escolhe_Fonte = [this](report::Font &f, QWidget *) {
            if (!fonte)
                return false;
            f = *fonte;
            return true;
        };
        TFConfig_Modelos_Impressao::Escolhe_Figura = [this](QWidget *) { return arquivoFigura; };
        // Every modal dialog is answered by the next scripted action.
        Define_Executor_Modal([this](QDialog *d) {
            if (acoes.isEmpty()) {
                ADD_FAILURE() << "unscripted dialog " << d->objectName().toStdString();
                return int(QDialog::Rejected);
            }
            return acoes.takeFirst()(d);
        });
        designer = new TFConfig_Modelos_Impressao;
        folha = designer->Frimpressao1;
        designer->Preenche_Campos();
    }

    void TearDown() override
    {
        EXPECT_TRUE(acoes.isEmpty()) << "dialogs scripted but never shown: " << acoes.size();
        delete designer;
        delete FAbrir_Modelo;
        delete FSalvar_Como;
        Define_Executor_Modal({});
        TFConfig_Modelos_Impressao::Pasta_Dados = {};
        ModelosTest::TearDown();
    }

    // The name dialog answered with `nome` ("Salvar"), or cancelled.
    void nomeia(const QString &nome)
    {
        acoes.append([nome](QDialog *d) {
            auto *s = static_cast<TFSalvar_Como *>(d);
            s->EdNome->setText(nome);
            s->BtSalvarClick();
            return d->result();
        });
    }
    void cancelaNome()
    {
        acoes.append([](QDialog *d) {
            static_cast<TFSalvar_Como *>(d)->BtVoltarClick();
            return d->result();
        });
    }
    // The open dialog: runs `acao` on it while it shows.
    void naLista(std::function<void(TFAbrir_Modelo *)> acao)
    {
        acoes.append([acao](QDialog *d) {
            acao(static_cast<TFAbrir_Modelo *>(d));
            return d->result();
        });
    }
    // Moves the open dialog's list to the model named `nome`.
    static void escolhe(const QString &nome)
    {
        ASSERT_TRUE(dmImpressao->qy_lista.locate(QStringLiteral("NOME"), nome)) << nome.toStdString();
    }

    // Presses a tool, then presses (and releases) the sheet at (x, y).
    TObjetoFolha *coloca(ui::SpeedButton *ferramenta, int x, int y)
    {
        designer->BtSelecionarClick(ferramenta);
        folha->PaFolhaMouseDown(QPoint(x, y));
        folha->PaFolhaMouseUp(QPoint(x, y));
        return folha->Objeto_Selecionado;
    }

    // A picture file of `tamanho` in `formato`, in the test's folder.
    QString arquivo(const QString &nome, QSize tamanho, const char *formato, QColor cor = Qt::red)
    {
        QImage img(tamanho, QImage::Format_ARGB32);
        img.fill(cor);
        const QString p = dir.path() + QLatin1Char('/') + nome;
        EXPECT_TRUE(img.save(p, formato));
        return p;
    }

    // The stored objects of a model, decoded, kind by kind in key order.
    std::vector<ObjetoModelo> salvos(int cod_modelo, TipoObjeto tipo)
    {
        std::vector<ObjetoModelo> out;
        for (const auto &l : dmImpressao->Objetos_Do_Modelo(cod_modelo, Palavra_Tipo(tipo))) {
            ObjetoModelo o = ObjetoModelo::Novo(tipo);
            Carrega_Objeto(l.ini, o);
            out.push_back(o);
        }
        return out;
    }

    // The states of a model as stored, in key order (to compare whole models).
    QList<QByteArray> estados(int cod_modelo)
    {
        QList<QByteArray> out;
        for (const char *t : {"ESPAÇO", "TEXTO", "BANCO", "LINHA", "FIGURA"})
            for (const auto &l : dmImpressao->Objetos_Do_Modelo(cod_modelo, QString::fromUtf8(t)))
                out << l.ini;
        return out;
    }

    int codigo(const QString &nome)
    {
        return scalar(QStringLiteral("select cod_modelo from modelos where nome = '%1'").arg(nome)).toInt();
    }

    ScriptedResponder &respostas() { return responder; }

    int admin = -1;
    TFConfig_Modelos_Impressao *designer = nullptr;
    TFrImpressao *folha = nullptr;
    std::optional<report::Font> fonte;
    QString arquivoFigura;
    QList<std::function<int(QDialog *)>> acoes;
};
