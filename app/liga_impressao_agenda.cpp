/*
 * Builds the day view's "Imprimir" pop-up menu with three report items and binds the print,
 * column-setup, spreadsheet-export and consent buttons. Each action calls its agenda_impressao
 * command on the frame.
 */
#include "app/liga_impressao_agenda.h"
#include "agenda/dayview/fragenda.h"
#include "reports/agenda/comandos_impressao.h"
#include "platform/ui/errorsink.h"
#include <QCursor>
#include <QMenu>

void Liga_Impressao_Agenda(TFrAgenda *Frame)
{
    using namespace agenda_impressao;
    // The menu is parented to the frame, so it lives as long as the frame; the BtImprimir action
    // keeps only its pointer.
    auto *menu = new QMenu(Frame);
    menu->setObjectName(QStringLiteral("PopImprimir"));
    // The caption is read as UTF-8 and the object name as Latin-1; triggering the item runs the
    // report command on this frame.
    auto item = [&](const char *nome, const char *texto, void (*acao)(TFrAgenda *)) {
        QAction *a = menu->addAction(QString::fromUtf8(texto));
        a->setObjectName(QString::fromLatin1(nome));
        QObject::connect(a, &QAction::triggered, Frame, ui::guarded([Frame, acao] { acao(Frame); }));
    };
    item("BtImp_Agenda", "Agenda Campos da Tela", &BtImp_AgendaClick);
    item("BtImp_Agenda2", "Agenda Campos Fixos", &BtImp_Agenda2Click);
    item("BtImp_Agenda_Convenios", "Agenda + Resumo Convênios", &BtImp_Agenda_ConveniosClick);
    // The menu pops up at the mouse cursor, not under the button.
    Frame->Define_Acao(QStringLiteral("BtImprimir"), [menu] { menu->popup(QCursor::pos()); });
    Frame->Define_Acao(QStringLiteral("BtConfiguracao_Coluna"), [Frame] { BtConfiguracao_ColunaClick(Frame); });
    Frame->Define_Acao(QStringLiteral("BtSalvar_XLS"), [Frame] { BtSalvar_XLSClick(Frame); });
    Frame->Define_Acao(QStringLiteral("BtImprimir_Consentimento"), [Frame] { BtImprimir_ConsentimentoClick(Frame); });
}
