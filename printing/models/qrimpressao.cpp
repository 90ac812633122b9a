#include "printing/models/qrimpressao.h"
#include "core/session/sessao.h"
#include "core/shell/agendastate.h"
#include "core/shell/dmdb.h"
#include "printing/dmimpressao.h"
#include "core/futil/futil.h"
#include "printing/models/campos_impressao.h"
#include "printing/models/objeto_modelo.h"
#include "printing/preview/visualizacao.h"
#include "platform/db/query.h"
#include "platform/report/bandreport.h"
#include "platform/report/output.h"
#include "platform/ui/messages.h"
#include <QDate>
#include <QtDebug>
#include <cmath>

QString TQrImpressao::Frase_Exemplo()
{
    return QStringLiteral("Espaço que será digitado pelo médico para Exames/Remédios/Textos.");
}

namespace {

// A stored object that could not be read, kept for the one report at the end.
struct Falha { QString tipo; int cod; QString erro; };

} // namespace

ModelSheet TQrImpressao::prepara_laudo(int Cod_Modelo)
{
    ModelSheet m;
    db::Query &modelo = dmImpressao->Qy_get_dados;
    modelo.close();
    modelo.setParam(QStringLiteral("cod_modelo"), Cod_Modelo);
    modelo.open();
    if (!modelo.isEmpty()) {
        auto inteiro = [&](const char *campo) { return modelo.field(QLatin1String(campo)).asInteger(); };
        m.found = true;
        m.vias = std::max(1, inteiro("VIAS"));
        m.Margens_Mm = QMarginsF(inteiro("MARGEM_ESQUERDA"), inteiro("MARGEM_SUPERIOR"), inteiro("MARGEM_DIREITA"),
                                 inteiro("MARGEM_INFERIOR"));
        m.Tam_Folha_Laudo = modelo.field(QStringLiteral("TAM_FOLHA")).asString();
        m.nome = modelo.field(QStringLiteral("NOME")).asString();
    }
    modelo.close();
    return m;
}

PrintResult TQrImpressao::Gera(const PrintRequest &Pedido)
{
    PrintResult g;
    const bool desenho = Pedido.Visualizacao_Modelo;
    TdmImpressao *dm = dmImpressao;
    const PlaceholderSource &fonte = placeholderSource();

    // Copies are VIAS of the model. They print from the model itself, not
    // from the user's stored rows: on the read-only copy nothing can be
    // written, and rows another workstation of the same user holds would
    // print the wrong number of copies. The rows are still rebuilt where the
    // database takes writes, for whoever reads them (below, once the
    // printing user is known).
    const ModelSheet folhaModelo = prepara_laudo(Pedido.Cod_Modelo_Laudo);
    // A model deleted at another workstation after the dialog listed it has
    // no objects left: refused, never a blank page offered for printing.
    if (!folhaModelo.found) {
        g.Recusa = db::changedElsewhereText(db::RowWrite::Deleted, Modelo_Inexistente::Assunto());
        return g;
    }
    const int vias = folhaModelo.vias;
    const QMarginsF margens = folhaModelo.Margens_Mm;
    const QString folha = folhaModelo.Tam_Folha_Laudo;
    const QString nomeModelo = folhaModelo.nome;

    // Who prints: the session's user. The doctor, once for the whole
    // generation: the logged doctor, or the agenda's doctor for anyone else.
    const LoggedUser &u = session().Usuario_Logado;
    g.Cod_Medico_Laudo = u.medico() ? u.Cod : Agenda_Estado()->Cod_Medico();
    const Placeholders medico = fonte.doctor ? fonte.doctor(g.Cod_Medico_Laudo) : Placeholders();
    g.Nome_Medico_Laudo = u.medico() ? u.Nome : placeholderValue(medico, QStringLiteral("<Médico>")).value_or(QString());
    if (!DmDB->Db.readOnly() && !dm->Prepara_Paginas(u.Cod, vias))
        qWarning().noquote() << QStringLiteral("Vias do usuário %1 não gravadas; o documento sai com as %2 vias do modelo.")
                                    .arg(u.Cod).arg(vias);

    // A design preview prints the placeholders as they stand.
    const Placeholders paciente =
        fonte.patient && !desenho ? fonte.patient(Pedido.Cod_Paciente_Laudo) : Placeholders();

    report::BandReport r;
    // The print job's name: what the document is and whose, so a printer's
    // queue can be read.
    if (desenho) {
        r.title = QStringLiteral("Modelo ") + nomeModelo;
    } else {
        r.title = !Pedido.Nome_Documento.isEmpty() ? Pedido.Nome_Documento
                  : nomeModelo.isEmpty()           ? QStringLiteral("Documento")
                                                   : nomeModelo;
        const QString nome = placeholderValue(paciente, QStringLiteral("<Paciente>")).value_or(QString()).trimmed();
        if (!nome.isEmpty())
            r.title += QStringLiteral(" - ") + nome;
    }
    r.page.landscape = folha == QLatin1String("M");
    r.page.marginsMm = margens;
    auto copia = std::make_shared<int>(1);
    r.data.rowCount = [vias] { return vias; };
    r.data.moveTo = [copia](int row) { *copia = row + 1; };
    // One band per copy, 740 x 979 px, each on its own page.
    report::Band &banda = r.addBand(report::BandType::Detail, 979);
    banda.forceNewPage = true;

    std::vector<Falha> falhas;
    auto objetos = [&](TipoObjeto tipo, const QString &aux) {
        std::vector<ObjetoModelo> out;
        for (const auto &linha : dm->Objetos_Do_Modelo(Pedido.Cod_Modelo_Laudo, Palavra_Tipo(tipo))) {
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

    // Pictures first: they lie behind every other object. What they cost is
    // bounded before any is fetched: a model whose stored pictures come to
    // more than their budget is refused whole, as the database counts them.
    g.Recusa = Recusa_Bytes_Figuras(dm->Bytes_Figuras(Pedido.Cod_Modelo_Laudo));
    if (!g.Recusa.isEmpty())
        return g;
    // Then one picture at a time, twice: first fetched and sized from its
    // header, so that what they cost decoded is known before any is decoded
    // (a model beyond that budget is refused whole, never printed with
    // pictures missing); then fetched again and decoded at the size it
    // prints. Its stored bytes are let go before the next is fetched.
    const QString palavraFigura = Palavra_Tipo(TipoObjeto::Figura);
    auto figura = [&](const TdmImpressao::Linha_Objeto &linha, ObjetoModelo &f) {
        if (linha.grande()) {
            falhas.push_back({palavraFigura, linha.cod_objeto, linha.recusa()});
            return false;
        }
        f = ObjetoModelo::Novo(TipoObjeto::Figura, QStringLiteral("FAux"));
        try {
            Carrega_Objeto(dm->Estado_Do_Objeto(linha.cod_objeto), f);
        } catch (const ErroEstado &e) {
            falhas.push_back({palavraFigura, linha.cod_objeto, e.texto()});
            return false;
        }
        if (!f.tamanhoFigura().isValid()) {
            falhas.push_back({palavraFigura, linha.cod_objeto, QStringLiteral("figura ilegível")});
            return false;
        }
        return true;
    };
    std::vector<TdmImpressao::Linha_Objeto> legiveis;
    qint64 pixels = 0;
    for (const auto &linha : dm->Chaves_Do_Modelo(Pedido.Cod_Modelo_Laudo, palavraFigura)) {
        ObjetoModelo f;
        if (!figura(linha, f))
            continue;
        pixels += f.pixelsImpressao();
        legiveis.push_back(linha);
    }
    g.Recusa = Recusa_Pixels_Figuras(pixels);
    if (!g.Recusa.isEmpty())
        return g;
    // Each picture goes behind those placed before it, as the designer
    // stacks them: of two that overlap, the one with the lower key lies on
    // top, so they are drawn from the last to the first.
    std::vector<std::pair<QRectF, QImage>> desenhos;
    for (const auto &linha : legiveis) {
        ObjetoModelo f;
        // A row changed or removed since the first pass is left out, once.
        if (!figura(linha, f))
            continue;
        // Kept at the size it prints, never larger than the picture itself.
        const QImage img = f.imagem(f.tamanhoImpressao());
        if (img.isNull()) {
            falhas.push_back({palavraFigura, linha.cod_objeto, QStringLiteral("figura ilegível")});
            continue;
        }
        desenhos.emplace_back(QRectF(QPointF(f.left, f.top), QSizeF(f.tamanhoDesenho())), img);
    }
    for (auto it = desenhos.rbegin(); it != desenhos.rend(); ++it)
        banda.addPicture(it->first, it->second);

    // The body block: the first ESPAÇO only, with its own size; what does
    // not fit is cut, and the user is told.
    const std::vector<ObjetoModelo> espacos = objetos(TipoObjeto::Espaco, QStringLiteral("LAux"));
    const QString corpo = desenho ? TQrImpressao::Frase_Exemplo() : Pedido.Texto_Laudo;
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
                g.Avisos << QStringLiteral("O texto não coube no espaço do modelo: %1 linha(s) não serão impressas.").arg(perdidas);
        }
        report::Element &m = banda.addText(QRectF(e.left, e.top, e.width, e.height), linhasCorpo.join(QLatin1Char('\n')), e.fonte);
        m.alignment = Qt::AlignLeft | Qt::AlignTop;
    } else if (!corpo.trimmed().isEmpty() && !desenho) {
        g.Avisos << QStringLiteral("O modelo não possui espaço para o texto do documento: o texto não será impresso.");
    }

    // Fixed texts, with the two of the standard model that change.
    for (ObjetoModelo t : objetos(TipoObjeto::Texto, QStringLiteral("LAux"))) {
        if (t.caption == QLatin1String("LAux"))
            t.caption.clear();
        if (Pedido.Cod_Modelo_Laudo == 0) {
            if (t.caption == QLatin1String("10 de abril de 2006"))
                t.caption = TFUtil::Data_Por_Extenso(QDate::currentDate());
            else if (t.caption == QStringLiteral("Médico"))
                t.caption = g.Nome_Medico_Laudo;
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
        if (desenho) {
            banda.addText(pos, b.caption, b.fonte);
        } else if (const auto p = placeholderValue(paciente, b.caption)) {
            banda.addText(pos, *p, b.fonte);
        } else if (const auto m = placeholderValue(medico, b.caption)) {
            banda.addText(pos, *m, b.fonte);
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
                                        .arg(Pedido.Cod_Modelo_Laudo).arg(f.cod).arg(f.tipo, f.erro);
        g.Avisos << QStringLiteral("%1 objeto(s) do modelo não puderam ser lidos e não serão impressos.").arg(falhas.size());
    }

    g.Documento = r.layout();
    // The designer's sheet is taller than the paper: what was placed below
    // the paper's edge cannot print, and the user is told. (The paper stays
    // the stored models' paper; the designer marks where it ends.)
    if (const int fora = report::itemsOutside(g.Documento, QMarginsF(), 1, 1))
        g.Avisos << QStringLiteral("%1 objeto(s) do modelo ficam fora da folha e não serão impressos.").arg(fora);
    return g;
}

TFVisualizacao *TQrImpressao::Visualiza(const PrintRequest &Pedido)
{
    const PrintResult g = TQrImpressao::Gera(Pedido);
    if (!g.Recusa.isEmpty()) {
        ui::Messages::error(g.Recusa);
        return nullptr;
    }
    for (const QString &a : g.Avisos)
        ui::Messages::warning(a);
    return Abre_Visualizacao(g.Documento);
}

TFVisualizacao *Visualiza_Modelo(int Cod_Modelo)
{
    PrintRequest p;
    p.Cod_Modelo_Laudo = Cod_Modelo;
    p.Visualizacao_Modelo = true;
    return TQrImpressao::Visualiza(p);
}
