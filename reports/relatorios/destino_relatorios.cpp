/*
 * Sends a laid-out report either to a function set by Define_Visualizador or to a new preview
 * window, and copies an open query into a list of rows keyed by upper-case field name, which the
 * report builders read.
 */
#include "reports/relatorios/destino_relatorios.h"
#include "printing/preview/visualizacao.h"
#include "platform/db/query.h"
#include "platform/ui/errorsink.h"
#include <QComboBox>

namespace relatorios {

namespace {
Visualizador &visualizador()
{
    static Visualizador v;
    return v;
}
} // namespace

void Define_Visualizador(Visualizador Funcao) { visualizador() = std::move(Funcao); }

void Visualiza(const report::Document &Documento, std::function<void()> Ao_Fechar)
{
    if (visualizador()) {
        visualizador()(Documento);
        if (Ao_Fechar)
            Ao_Fechar();
        return;
    }
    TFVisualizacao *v = Abre_Visualizacao(Documento);
    // Zoomed to fit the whole page, as the reports open.
    v->EdZoom->setCurrentText(QStringLiteral("Caber na Tela"));
    // With a set function Ao_Fechar runs at once; with the preview it runs only when the window is
    // destroyed.
    if (Ao_Fechar)
        QObject::connect(v, &QObject::destroyed, ui::guarded([Ao_Fechar] { Ao_Fechar(); }));
}

QList<Linha> Le_Linhas(db::Query &Consulta)
{
    QList<Linha> out;
    // An inactive query gives an empty list, so the report is laid out with no rows.
    if (!Consulta.active())
        return out;
    // Everything is fetched first, so fetchedCount covers every row and valueAt can read each one
    // by index.
    Consulta.fetchAll();
    QStringList nomes;
    for (int f = 0; f < Consulta.fieldCount(); ++f)
        nomes << Consulta.field(f).fieldName().toUpper();
    for (int r = 0; r < Consulta.fetchedCount(); ++r) {
        Linha l;
        for (int f = 0; f < nomes.size(); ++f)
            l.insert(nomes[f], Consulta.valueAt(r, f));
        out << l;
    }
    return out;
}

} // namespace relatorios
