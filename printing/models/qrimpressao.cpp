#include "printing/models/qrimpressao.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "printing/dmimpressao.h"
#include "core/futil/futil.h"
#include "printing/models/consultas_impressao.h"
#include "printing/models/objeto_modelo.h"
#include "printing/preview/visualizacao.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/report/bandreport.h"
#include "platform/report/output.h"
#include "platform/ui/messages.h"
#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QtDebug>
#include <cmath>

TQrImpressao *QrImpressao = nullptr;

TQrImpressao *Qr_Impressao()
{
    if (!QrImpressao)
        QrImpressao = new TQrImpressao(QCoreApplication::instance());
    return QrImpressao;
}

TQrImpressao::TQrImpressao(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("QrImpressao")); }

TQrImpressao::~TQrImpressao()
{
    if (QrImpressao == this)
        QrImpressao = nullptr;
}

QString TQrImpressao::Frase_Exemplo()
{
    return QStringLiteral("Espaço que será digitado pelo médico para Exames/Remédios/Textos.");
}

void TQrImpressao::prepara_laudo(int Cod_Modelo)
{
    db::Query q(&DmDB->Trans);
    q.setSql(QStringLiteral("select * from modelos where cod_modelo = :cod"));
    q.setParam(QStringLiteral("cod"), Cod_Modelo);
    q.open();
    Margens_Mm = QMarginsF(q.field(QStringLiteral("MARGEM_ESQUERDA")).asInteger(), q.field(QStringLiteral("MARGEM_SUPERIOR")).asInteger(),
                           q.field(QStringLiteral("MARGEM_DIREITA")).asInteger(), q.field(QStringLiteral("MARGEM_INFERIOR")).asInteger());
    Tam_Folha_Laudo = q.field(QStringLiteral("TAM_FOLHA")).asString();
    Cod_Modelo_Laudo = Cod_Modelo;
    q.close();
}

namespace {

// What a placeholder may show: "<" + display label + ">" of the fields the
// designer offers (the visible ones), with their values for this print.
using Valores = QHash<QString, QString>;

void ofertas(db::Query &q, Valores *valores)
{
    for (int i = 0; i < q.fieldCount(); ++i) {
        const db::Field f = q.field(i);
        if (!f.meta().visible)
            continue;
        const QString rotulo = f.displayLabel().isEmpty() ? f.fieldName() : f.displayLabel();
        valores->insert(QLatin1Char('<') + rotulo + QLatin1Char('>'), q.isEmpty() ? QString() : f.asString());
    }
}

// A stored object that could not be read, kept for the one report at the end.
struct Falha { QString tipo; int cod; QString erro; };

} // namespace

report::Document TQrImpressao::Gera()
{
    Avisos.clear();
    Recusa.clear();
    TdmImpressao *dm = dmImpressao;
    // Who prints: the session's user. The doctor, once for the whole
    // generation: the logged doctor, or the agenda's doctor for anyone else.
    const LoggedUser &u = session().Usuario_Logado;
    if (u.medico()) {
        Cod_Medico_Laudo = u.Cod;
        Nome_Medico_Laudo = u.Nome;
    } else {
        Cod_Medico_Laudo = Agenda_Estado()->Cod_Medico();
        Nome_Medico_Laudo.clear();
    }
    Valores medico;
    if (Qy_Medico) {
        Qy_Medico->close();
        Qy_Medico->setSqlLine(consultas_impressao::LinhaFiltroMedico,
                              QStringLiteral(" where cod_usuario =") + QString::number(Cod_Medico_Laudo));
        Qy_Medico->open();
        ofertas(*Qy_Medico, &medico);
        if (!u.medico() && !Qy_Medico->isEmpty())
            Nome_Medico_Laudo = Qy_Medico->field(QStringLiteral("NOME")).asString();
    }

    // Copies: VIAS of the model (at least one). They print from the model
    // itself, not from the user's stored rows: on the read-only copy nothing
    // can be written, and rows another workstation of the same user holds
    // would print the wrong number of copies. The rows are still rebuilt
    // where the database takes writes, for whoever reads them.
    dm->Qy_get_dados.close();
    dm->Qy_get_dados.setParam(QStringLiteral("cod_modelo"), Cod_Modelo_Laudo);
    dm->Qy_get_dados.open();
    const int vias = std::max(1, dm->Qy_get_dados.isEmpty() ? 1 : dm->Qy_get_dados.field(QStringLiteral("VIAS")).asInteger());
    const QString nomeModelo = dm->Qy_get_dados.isEmpty() ? QString() : dm->Qy_get_dados.field(QStringLiteral("NOME")).asString();
    dm->Qy_get_dados.close();
    if (!DmDB->Db.readOnly() && !dm->Prepara_Paginas(u.Cod, vias))
        qWarning().noquote() << QStringLiteral("Vias do usuário %1 não gravadas; o documento sai com as %2 vias do modelo.")
                                    .arg(u.Cod).arg(vias);

    Valores paciente;
    if (Qy_Paciente && !Visualizacao_Modelo) {
        Qy_Paciente->close();
        Qy_Paciente->setSqlLine(consultas_impressao::LinhaFiltroPaciente,
                                QStringLiteral(" and p.cod = ") + QString::number(Cod_Paciente_Laudo));
        Qy_Paciente->open();
        ofertas(*Qy_Paciente, &paciente);
    }

    report::BandReport r;
    // The print job's name: what the document is and whose, so a printer's
    // queue can be read.
    if (Visualizacao_Modelo) {
        r.title = QStringLiteral("Modelo ") + nomeModelo;
    } else {
        r.title = !Nome_Documento.isEmpty() ? Nome_Documento : nomeModelo.isEmpty() ? QStringLiteral("Documento") : nomeModelo;
        const QString nome = paciente.value(QStringLiteral("<Paciente>")).trimmed();
        if (!nome.isEmpty())
            r.title += QStringLiteral(" - ") + nome;
    }
    r.page.landscape = Tam_Folha_Laudo == QLatin1String("M");
    r.page.marginsMm = Margens_Mm;
    auto copia = std::make_shared<int>(1);
    r.data.rowCount = [vias] { return vias; };
    r.data.moveTo = [copia](int row) { *copia = row + 1; };
    // One band per copy, 740 x 979 px, each on its own page.
    report::Band &banda = r.addBand(report::BandType::Detail, 979);
    banda.forceNewPage = true;

    std::vector<Falha> falhas;
    auto objetos = [&](TipoObjeto tipo, const QString &aux) {
        std::vector<ObjetoModelo> out;
        for (const auto &linha : dm->Objetos_Do_Modelo(Cod_Modelo_Laudo, Palavra_Tipo(tipo))) {
            if (linha.grande()) {
                falhas.push_back({Palavra_Tipo(tipo), linha.cod_objeto, linha.recusa()});
                continue;
            }
            ObjetoModelo o = ObjetoModelo::Novo(tipo, aux);
            if (tipo == TipoObjeto::Texto || tipo == TipoObjeto::Banco || tipo == TipoObjeto::Espaco)
                o.caption = aux;
            try {
                Carrega_Objeto(linha.ini, o);
            } catch (const ErroEstado &e) {
                falhas.push_back({Palavra_Tipo(tipo), linha.cod_objeto, e.texto()});
                continue;
            }
            // A picture is sized from its header; it is decoded below, once.
            if (tipo == TipoObjeto::Figura && !o.tamanhoFigura().isValid()) {
                falhas.push_back({Palavra_Tipo(tipo), linha.cod_objeto, QStringLiteral("figura ilegível")});
                continue;
            }
            out.push_back(std::move(o));
        }
        return out;
    };

    // Pictures first: they lie behind every other object. What they cost
    // decoded is known before any is decoded: a model beyond the budget is
    // refused whole, never printed with pictures missing.
    const std::vector<ObjetoModelo> figuras = objetos(TipoObjeto::Figura, QStringLiteral("FAux"));
    qint64 pixels = 0;
    for (const ObjetoModelo &f : figuras)
        pixels += f.pixelsImpressao();
    Recusa = Recusa_Pixels_Figuras(pixels);
    if (!Recusa.isEmpty())
        return report::Document();
    for (const ObjetoModelo &f : figuras) {
        // Kept at the size it prints, never larger than the picture itself.
        const QImage img = f.imagem(f.tamanhoImpressao());
        if (img.isNull()) {
            falhas.push_back({Palavra_Tipo(TipoObjeto::Figura), f.tag, QStringLiteral("figura ilegível")});
            continue;
        }
        banda.addPicture(QRectF(QPointF(f.left, f.top), QSizeF(f.tamanhoDesenho())), img);
    }

    // The body block: the first ESPAÇO only, with its own size; what does
    // not fit is cut, and the user is told.
    const std::vector<ObjetoModelo> espacos = objetos(TipoObjeto::Espaco, QStringLiteral("LAux"));
    const QString corpo = Visualizacao_Modelo ? Frase_Exemplo() : Texto_Laudo;
    if (!espacos.empty()) {
        const ObjetoModelo &e = espacos.front();
        QStringList linhasCorpo = report::wrapText(corpo, e.fonte, e.width);
        const int cabem = std::max(0, int(std::floor(e.height / report::lineHeight(e.fonte) + 1e-6)));
        if (linhasCorpo.size() > cabem) {
            int perdidas = 0;
            for (int i = cabem; i < linhasCorpo.size(); ++i)
                if (!linhasCorpo[i].trimmed().isEmpty())
                    ++perdidas;
            linhasCorpo = linhasCorpo.mid(0, cabem);
            if (perdidas > 0)
                Avisos << QStringLiteral("O texto não coube no espaço do modelo: %1 linha(s) não serão impressas.").arg(perdidas);
        }
        report::Element &m = banda.addText(QRectF(e.left, e.top, e.width, e.height), linhasCorpo.join(QLatin1Char('\n')), e.fonte);
        m.alignment = Qt::AlignLeft | Qt::AlignTop;
    } else if (!corpo.trimmed().isEmpty() && !Visualizacao_Modelo) {
        Avisos << QStringLiteral("O modelo não possui espaço para o texto do documento: o texto não será impresso.");
    }

    // Fixed texts, with the two of the standard model that change.
    for (ObjetoModelo t : objetos(TipoObjeto::Texto, QStringLiteral("LAux"))) {
        if (t.caption == QLatin1String("LAux"))
            t.caption.clear();
        if (Cod_Modelo_Laudo == 0) {
            if (t.caption == QLatin1String("10 de abril de 2006"))
                t.caption = TFUtil::Data_Por_Extenso(QDate::currentDate());
            else if (t.caption == QStringLiteral("Médico"))
                t.caption = Nome_Medico_Laudo;
        }
        banda.addText(QRectF(t.left, t.top, 0, 0), t.caption, t.fonte);
    }

    // Placeholders: the patient's, else the doctor's, else the copy's; one
    // the designer does not offer prints nothing.
    const QString via = QStringLiteral("<Número da Via>");
    for (ObjetoModelo b : objetos(TipoObjeto::Banco, QStringLiteral("LAux"))) {
        if (b.caption == QLatin1String("LAux"))
            b.caption.clear();
        const QRectF pos(b.left, b.top, 0, 0);
        if (Visualizacao_Modelo) {
            banda.addText(pos, b.caption, b.fonte);
        } else if (paciente.contains(b.caption)) {
            banda.addText(pos, paciente.value(b.caption), b.fonte);
        } else if (medico.contains(b.caption)) {
            banda.addText(pos, medico.value(b.caption), b.fonte);
        } else if (b.caption == via) {
            banda.addField(pos, [copia] { return TdmImpressao::Texto_Via(*copia); }, b.fonte);
        } else {
            banda.addText(pos, QString(), b.fonte);
        }
    }

    // Separators: a black bar 4 px high.
    for (const ObjetoModelo &l : objetos(TipoObjeto::Linha, QStringLiteral("SAux")))
        banda.addShape(QRectF(l.left, l.top, l.width, 4), report::ShapeKind::Rectangle, Qt::white, 1, Qt::black);

    if (!falhas.empty()) {
        for (const Falha &f : falhas)
            qWarning().noquote() << QStringLiteral("Modelo %1, objeto %2 (%3) ignorado: %4")
                                        .arg(Cod_Modelo_Laudo).arg(f.cod).arg(f.tipo, f.erro);
        Avisos << QStringLiteral("%1 objeto(s) do modelo não puderam ser lidos e não serão impressos.").arg(falhas.size());
    }

    report::Document doc = r.layout();
    // The designer's sheet is taller than the paper: what was placed below
    // the paper's edge cannot print, and the user is told. (The paper stays
    // the stored models' paper; the designer marks where it ends.)
    if (const int fora = report::itemsOutside(doc, QMarginsF(), 1, 1))
        Avisos << QStringLiteral("%1 objeto(s) do modelo ficam fora da folha e não serão impressos.").arg(fora);
    return doc;
}

TFVisualizacao *TQrImpressao::Visualiza()
{
    const report::Document doc = Gera();
    if (!Recusa.isEmpty()) {
        ui::Messages::error(Recusa);
        return nullptr;
    }
    for (const QString &a : Avisos)
        ui::Messages::warning(a);
    return Abre_Visualizacao(doc);
}

TFVisualizacao *Imprime_Documento(int Cod_Modelo, const QString &Texto, int Cod_Paciente, const QString &Documento)
{
    TQrImpressao *qr = Qr_Impressao();
    qr->prepara_laudo(Cod_Modelo);
    qr->Nome_Documento = Documento;
    qr->Visualizacao_Modelo = false;
    qr->Texto_Laudo = Texto;
    qr->Cod_Paciente_Laudo = Cod_Paciente;
    return qr->Visualiza();
}

TFVisualizacao *Visualiza_Modelo(int Cod_Modelo)
{
    TQrImpressao *qr = Qr_Impressao();
    qr->prepara_laudo(Cod_Modelo);
    qr->Nome_Documento.clear();
    qr->Visualizacao_Modelo = true;
    return qr->Visualiza();
}
