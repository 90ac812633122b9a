// The file questions the rooms of the utility service share.
#include "core/futil/futil_aplicacao.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/messages.h"
#include <QFileInfo>
#include <QStringList>

namespace {

// "Description|*.a;*.b|..." as the platform's dialog writes filters.
QString filtroQt(const QString &filtro)
{
    const QStringList parts = filtro.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts.at(i) + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

QString TFUtil_Aplicacao::Escolhe(const Pedido_Arquivo &Pedido)
{
    // A chooser set on the service answers both save and open requests. Only the platform's save
    // dialog is given the proposed name.
    if (Escolhe_Arquivo)
        return Escolhe_Arquivo(Pedido);
    if (Pedido.Salvar)
        return ui::saveFileName(nullptr, Pedido.Titulo, Pedido.Nome_Proposto, filtroQt(Pedido.Filtro), nullptr, false);
    return ui::openFileName(nullptr, Pedido.Titulo, filtroQt(Pedido.Filtro));
}

bool TFUtil_Aplicacao::Pergunta_Substituir(const QString &Arquivo)
{
    const QString texto = QStringLiteral("Já existe um arquivo chamado \"") + QFileInfo(Arquivo).fileName() +
                          QStringLiteral("\". Deseja substituir o arquivo existente?");
    // Only "Yes" allows the replacement. "No", or closing the box, returns false.
    return ui::Messages::show(texto, ui::MsgType::Warning, ui::BtnYes | ui::BtnNo) == ui::ModalResult::Yes;
}
