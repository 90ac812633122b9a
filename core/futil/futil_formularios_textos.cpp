// The message dictionary, the language it answers in, and the Portuguese
// texts of the toolkit's dialogs.
#include "core/futil/futil_formularios.h"
#include "platform/ui/messages.h"

namespace {

// Latin-1 lower-casing, as the dictionary compares its texts.
QString latin1Lower(const QString &s) { return s.toLower(); }

} // namespace

// Entries are appended with no check for repeats, so a Portuguese text added twice, as the zip
// filter and the two file-exists fragments are, is stored twice; a lookup stops at the first
// match, so only the first English text of such a pair is ever returned.
void TFUtil_Formularios::Add_Dictionary(const QString &Portugues, const QString &Ingles)
{
    m_dicionario.append({Portugues, Ingles});
}

// Answers the English side only when Idioma is 2; for any other value it answers the Portuguese
// side, and a text that is not in the list comes back exactly as it was passed in.
QString TFUtil_Formularios::Get_Dictionary(const QString &Texto)
{
    // The built-in texts load on a lookup made while the list is empty, so entries added through
    // Add_Dictionary before the first lookup keep the built-in texts from ever loading.
    if (m_dicionario.isEmpty())
        Carrega_Dicionario();
    // Both sides are lower-cased before the comparison, so a difference of case alone never causes
    // a miss; accents, punctuation and spaces must still match exactly.
    const QString wanted = latin1Lower(Texto);
    for (const auto &pair : m_dicionario)
        if (latin1Lower(pair.first) == wanted)
            return Idioma == 2 ? pair.second : pair.first;
    // With no match the caller's own text, case included, is returned, so a text without an entry
    // still shows, in Portuguese.
    return Texto;
}

// Fills the list in a single pass; Get_Dictionary calls it by itself, so a caller does not need to
// run it first.
void TFUtil_Formularios::Carrega_Dicionario()
{
    // These are fragments: one ends in a space and the other begins with a period, so a file name
    // placed between them completes the question. Each half is a key of its own.
    const QString existeInicio = QStringLiteral("Já existe um arquivo chamado ");
    const QString existeFim = QStringLiteral(". Deseja substituir o arquivo existente?");
    // Both sides keep the same part after the bar, so only the label in front of it changes with
    // the language.
    const QString zip = QStringLiteral("Arquivo Compacto(.zip)|*.zip");
    Add_Dictionary(QStringLiteral("Teste"), QStringLiteral("Test"));
    Add_Dictionary(QStringLiteral("Abrir Cópia de Segurança"), QStringLiteral("Open Backup"));
    Add_Dictionary(zip, QStringLiteral("Compressed File(.zip)|*.zip"));
    Add_Dictionary(QStringLiteral("Arquivo não encontrado."), QStringLiteral("File not found."));
    // Long messages are keyed as whole sentences, so a lookup must pass the full text, down to the
    // final question mark.
    Add_Dictionary(QStringLiteral("Esta operação irá sobrescrever todos os dados existentes no sistema. Você realmente deseja realizar esta operação?"),
                   QStringLiteral("This operation will overwrite all the data in the system. Do you really want to do it?"));
    Add_Dictionary(QStringLiteral("Erro ao realizar a restauração da cópia de segurança."), QStringLiteral("Error restoring the backup."));
    Add_Dictionary(QStringLiteral("Cópia de segurança restaurada com sucesso."), QStringLiteral("Backup restored successfully."));
    Add_Dictionary(QStringLiteral("Salvar Cópia de Segurança"), QStringLiteral("Save Backup"));
    Add_Dictionary(zip, QStringLiteral("Compressed File(.zip)|*.zip"));
    Add_Dictionary(QStringLiteral("Erro ao realizar a cópia de segurança."), QStringLiteral("Error making the backup."));
    Add_Dictionary(QStringLiteral("Cópia de segurança realizada com sucesso."), QStringLiteral("Backup made successfully."));
    Add_Dictionary(existeInicio, QStringLiteral("There is already a file named "));
    Add_Dictionary(existeFim, QStringLiteral(". Do you want to replace the existing file?"));
    Add_Dictionary(QStringLiteral("Erro ao realizar compactação."), QStringLiteral("Error compressing."));
    Add_Dictionary(QStringLiteral("Compactação realizada com sucesso."), QStringLiteral("Compressed successfully."));
    Add_Dictionary(QStringLiteral("Não foi possível estabelecer conexão com a base de dados."), QStringLiteral("Could not connect to the database."));
    Add_Dictionary(QStringLiteral("Possíveis causas:"), QStringLiteral("Possible causes:"));
    Add_Dictionary(QStringLiteral("O servidor de banco de dados do sistema não está acessível."), QStringLiteral("The system's database server cannot be reached."));
    Add_Dictionary(QStringLiteral("Firewall do servidor está bloqueando a comunicação. Você deve liberar a porta TCP nº 3050."),
                   QStringLiteral("The server's firewall is blocking the connection. You must open TCP port 3050."));
    Add_Dictionary(QStringLiteral("Você está utilizando uma versão antiga do Firebird."), QStringLiteral("You are using an old version of Firebird."));
    Add_Dictionary(QStringLiteral("Há mais de uma versão do Firebird instalada ou sua dll (gds32.dll) está na pasta do sistema."),
                   QStringLiteral("More than one version of Firebird is installed or its library (gds32.dll) is in the system folder."));
    Add_Dictionary(QStringLiteral("1ª linha do arquivo de configuração do sistema é inválida."), QStringLiteral("The 1st line of the system's configuration file is invalid."));
    Add_Dictionary(QStringLiteral("O servidor de banco de dados Firebird 3 pode ser obtido junto ao suporte do sistema."),
                   QStringLiteral("The Firebird 3 database server can be obtained from the system's support."));
    // Without the final period this is a different key from the earlier "Arquivo não encontrado.",
    // so both forms are listed.
    Add_Dictionary(QStringLiteral("Arquivo não encontrado"), QStringLiteral("File not found"));
    Add_Dictionary(QStringLiteral("Pasta não encontrada"), QStringLiteral("Folder not found"));
    Add_Dictionary(QStringLiteral("Partição não encontrada"), QStringLiteral("Drive not found"));
    Add_Dictionary(QStringLiteral("Acesso negado"), QStringLiteral("Access denied"));
    Add_Dictionary(QStringLiteral("Acesso inválido"), QStringLiteral("Invalid access"));
    Add_Dictionary(QStringLiteral("Sem memória"), QStringLiteral("Out of memory"));
    Add_Dictionary(QStringLiteral("Erro no compartilhamento"), QStringLiteral("Sharing error"));
    Add_Dictionary(QStringLiteral("Falha ao estabelecer conexão"), QStringLiteral("Connection failed"));
    Add_Dictionary(QStringLiteral("Erro ao estabelecer a conexão com o servidor de arquivos."), QStringLiteral("Error connecting to the file server."));
    Add_Dictionary(QStringLiteral("Não foi encontrado a base de dados no caminho indicado pela"), QStringLiteral("The database was not found at the path given by the"));
    // Starts with the ordinal sign, so it follows a number; the English side starts with a space
    // instead and drops the ordinal suffix.
    Add_Dictionary(QStringLiteral("ª linha do arquivo de configuração."), QStringLiteral(" line of the configuration file."));
    Add_Dictionary(QStringLiteral("O servidor de arquivos do sistema não está acessível."), QStringLiteral("The system's file server cannot be reached."));
    Add_Dictionary(QStringLiteral("O usuário não tem permissão de acesso ao servidor."), QStringLiteral("The user has no permission to access the server."));
    Add_Dictionary(QStringLiteral("A pasta de armazenamento não está compartilhada."), QStringLiteral("The storage folder is not shared."));
    Add_Dictionary(QStringLiteral("ª linha do arquivo de configuração do sistema é inválida."), QStringLiteral(" line of the system's configuration file is invalid."));
    Add_Dictionary(QStringLiteral("Não foi encontrado o arquivo de configuração."), QStringLiteral("The configuration file was not found."));
    Add_Dictionary(QStringLiteral("Este sistema já está aberto."), QStringLiteral("This system is already open."));
    Add_Dictionary(QStringLiteral("Registro excluído com sucesso."), QStringLiteral("Record deleted successfully."));
    Add_Dictionary(QStringLiteral("Não foi possível excluir este registro, pois o mesmo está associado a outro cadastro no sistema."),
                   QStringLiteral("This record cannot be deleted because another record of the system refers to it."));
    // The leading space is part of the key, so a lookup without it misses and comes back
    // untranslated.
    Add_Dictionary(QStringLiteral(" A pesquisa foi concluída; não há resultados a serem exibidos."), QStringLiteral(" The search is complete; there are no results to show."));
    Add_Dictionary(QStringLiteral("Exportação realizada com sucesso."), QStringLiteral("Export completed successfully."));
    Add_Dictionary(QStringLiteral("O sistema gerenciador de banco de dados, Firebird, não está ativo."), QStringLiteral("The database server, Firebird, is not running."));
    Add_Dictionary(QStringLiteral("Aguarde..."), QStringLiteral("Please wait..."));
    Add_Dictionary(QStringLiteral("Por Favor, Aguarde."), QStringLiteral("Please, Wait."));
    Add_Dictionary(QStringLiteral("Processando..."), QStringLiteral("Processing..."));
    Add_Dictionary(QStringLiteral("Você realmente deseja excluir este registro?"), QStringLiteral("Do you really want to delete this record?"));
    Add_Dictionary(existeInicio, QStringLiteral("There is already a file named "));
    Add_Dictionary(existeFim, QStringLiteral(". Do you want to replace the existing file?"));
    Add_Dictionary(QStringLiteral("Atenção"), QStringLiteral("Warning"));
    Add_Dictionary(QStringLiteral("Confirme"), QStringLiteral("Confirm"));
    // Button captions keep their & marker on both sides, because Qt underlines the following
    // letter as the keyboard shortcut; the marker is also part of the key.
    Add_Dictionary(QStringLiteral("&Sim"), QStringLiteral("&Yes"));
    Add_Dictionary(QStringLiteral("Erro"), QStringLiteral("Error"));
    Add_Dictionary(QStringLiteral("Informação"), QStringLiteral("Information"));
    Add_Dictionary(QStringLiteral("&Não"), QStringLiteral("&No"));
    Add_Dictionary(QStringLiteral("Cancela"), QStringLiteral("Cancel"));
    Add_Dictionary(QStringLiteral("&Ajuda"), QStringLiteral("&Help"));
    Add_Dictionary(QStringLiteral("Índice fora de faixa"), QStringLiteral("Index out of range"));
    Add_Dictionary(QStringLiteral("&Abortar"), QStringLiteral("&Abort"));
    Add_Dictionary(QStringLiteral("&Fechar"), QStringLiteral("&Close"));
    Add_Dictionary(QStringLiteral("&Ignorar"), QStringLiteral("&Ignore"));
    Add_Dictionary(QStringLiteral("&Repetir"), QStringLiteral("&Retry"));
}

// The dialog texts are rebuilt at once, so dialogs shown afterwards use the new language. The
// dictionary is not reloaded, because each entry already holds both languages.
void TFUtil_Formularios::Set_Language(int Idioma)
{
    this->Idioma = Idioma;
    Atualiza_Textos_Dialogos();
}

// Pushes captions, button texts and resource texts into the shared message layer. d routes a text
// through the dictionary, and t passes the Portuguese text through unchanged in every language.
void TFUtil_Formularios::Atualiza_Textos_Dialogos()
{
    using ui::Messages;
    using ui::MsgType;
    using ui::StockButton;
    // The literals contain accented letters, so they are decoded as UTF-8 before they are compared
    // with the dictionary keys.
    auto d = [this](const char *s) { return Get_Dictionary(QString::fromUtf8(s)); };
    auto t = [](const char *s) { return QString::fromUtf8(s); };

    Messages::setCaption(MsgType::Warning, d("Atenção"));
    Messages::setCaption(MsgType::Error, d("Erro"));
    Messages::setCaption(MsgType::Information, d("Informação"));
    Messages::setCaption(MsgType::Confirmation, d("Confirme"));
    Messages::setButtonText(ui::BtnYes, d("&Sim"));
    Messages::setButtonText(ui::BtnNo, d("&Não"));
    // OK reads the same in both languages, so it skips the dictionary.
    Messages::setButtonText(ui::BtnOk, t("OK"));
    Messages::setButtonText(ui::BtnCancel, d("Cancela"));
    Messages::setButtonText(ui::BtnHelp, d("&Ajuda"));
    // Resource texts set through t stay in Portuguese whatever Idioma is.
    Messages::setResourceText(QStringLiteral("SCannotShowHelp"), t("Ajuda não disponível"));
    Messages::setResourceText(QStringLiteral("SHelp"), t("Ajuda"));
    Messages::setButtonText(ui::BtnAbort, d("&Abortar"));
    Messages::setButtonText(ui::BtnRetry, d("&Repetir"));
    Messages::setButtonText(ui::BtnIgnore, d("&Ignorar"));
    // These three captions, and the stock All caption below, go through t and have no dictionary
    // entry, so they stay in Portuguese in every language.
    Messages::setButtonText(ui::BtnAll, t("&Todos"));
    Messages::setButtonText(ui::BtnNoToAll, t("N&ão para todos"));
    Messages::setButtonText(ui::BtnYesToAll, t("S&im para todos"));

    // The stock buttons get a second set of captions, separate from the message-box buttons above,
    // taken from the same dictionary entries.
    Messages::setStockButtonText(StockButton::Ok, t("OK"));
    Messages::setStockButtonText(StockButton::Cancel, d("Cancelar"));
    Messages::setStockButtonText(StockButton::Yes, d("&Sim"));
    Messages::setStockButtonText(StockButton::No, d("&Não"));
    Messages::setStockButtonText(StockButton::Help, d("&Ajuda"));
    Messages::setStockButtonText(StockButton::Close, d("&Fechar"));
    Messages::setStockButtonText(StockButton::Ignore, d("&Ignorar"));
    Messages::setStockButtonText(StockButton::Retry, d("&Repetir"));
    Messages::setStockButtonText(StockButton::Abort, d("&Abortar"));
    Messages::setStockButtonText(StockButton::All, t("&Todos"));

    // The toolkit layer's other stored texts, by identifier.
    static const char *const others[][2] = {
        {"SOpen", "Abrir"},
        {"SInvalidBitmap", "Bitmap não é válido"},
        {"SInvalidIcon", "Ícone não é válido"},
        {"SInvalidImage", "Imagem inválida"},
        {"SEmptyBitmap", "Este Bitmap está vazio"},
        {"SScanLine", "Procura de indexador de linha fora de faixa"},
        {"SUnknownFormat", "Formato não suportado"},
        {"SOutOfResources", "Sistema sem recursos"},
        {"SNoCanvasHandle", "O canvas não esta permitindo desenhar"},
        {"SInvalidCanvasState", "Erro ao criar a janela de contexto do dispositivo"},
        {"SCannotFocus", "Não é possível focar uma janela invisível ou não permitida"},
        {"SParentRequired", "Controle '%s' não tem antecessor na janela"},
        {"SMDIChildNotVisible", "Não é possível esconder um formulário filho MDI"},
        {"SVisibleChanged", "Não é possível trocar a propriedade Visible em OnShow ou OnHide"},
        {"SPropertyOutOfRange", "Propriedade %s fora de faixa"},
        {"SMenuIndexError", "Índice de menu fora de faixa"},
        {"SNotPrinting", "Impressora não está imprimindo agora"},
        {"SPrinting", "Impressão em progresso"},
        {"SPrinterIndexError", "Indice da impressora fora de faixa"},
        {"SInvalidPrinter", "Impressora selecionada não é válida"},
        {"SNoActiveMDIForm", "Não é possível criar formulário. Não há formulários MDI ativos neste momento"},
        {"SControlParentSetToSelf", "Um controle não pode ter ele mesmo como seu antecessor"},
        {"SIcons", "Ícone"},
        {"SBitmaps", "Bitmaps"},
        {"SGridIndexOutOfRange", nullptr},  // through the dictionary, below
        {"SInvalidNumber", "Valor numerico inválido"},
        {"SInvalidSelection", "Seleção inválida"},
        {"SLoadFileError", "Erro ao carregar arquivo"},
        {"SmkcBkSp", "BkSp"}, {"SmkcTab", "Tab"}, {"SmkcEsc", "Esc"}, {"SmkcEnter", "Enter"},
        {"SmkcSpace", "Space"}, {"SmkcPgUp", "PgUp"}, {"SmkcPgDn", "PgDn"}, {"SmkcEnd", "End"},
        {"SmkcHome", "Home"}, {"SmkcLeft", "Left"}, {"SmkcUp", "Up"}, {"SmkcRight", "Right"},
        {"SmkcDown", "Down"}, {"SmkcIns", "Ins"}, {"SmkcDel", "Del"}, {"SmkcShift", "Shift+"},
        {"SmkcCtrl", "Ctrl+"}, {"SmkcAlt", "Alt+"},
        {"SUnknown", "(Desconhecido)"},
        {"SNone", "(Nenhum)"},
        {"SOutOfRange", "Valor deve estar entre %d e %d"},
        {"SAll", "Todos"},
        {"SConfirmCreateDir", "O diretório especificado não existe. Criá-lo?"},
        {"SSelectDirCap", "Selecione o diretório"},
        {"SDirNameCap", "Diretório &Nome:"},
        {"SDrivesCap", "D&rives:"},
        {"SDirsCap", "&Diretorios:"},
        {"SNetworkCap", "&Rede..."},
        {"SDefault", "Padrão"},
        {"SPreview", "Visualizar"},
        {"SCannotOpenAVI", "Não é possível abrir arquivo .AVI"},
        {"SBoldItalicFont", "Negrito Itálico"},
        {"SBoldFont", "Negrito"},
        {"SItalicFont", "Itálico"},
        {"SRegularFont", "Normal"},
        {"SPropertiesVerb", "Propriedades"},
        {"SCannotSaveSettings", "Impossível salvar configurações"},
    };
    // Each row pairs a resource identifier with its Portuguese text. A null text marks the one row
    // that goes through the dictionary, so SGridIndexOutOfRange reads "Index out of range" when
    // Idioma is 2, while every other row stays in Portuguese.
    for (const auto &o : others) {
        // Identifiers are plain ASCII, so Latin-1 decoding reads them unchanged; the texts go
        // through t, which decodes UTF-8.
        const QString id = QString::fromLatin1(o[0]);
        // Texts carrying %s or %d are stored with those markers exactly as written.
        Messages::setResourceText(id, o[1] ? t(o[1]) : d("Índice fora de faixa"));
    }
}
