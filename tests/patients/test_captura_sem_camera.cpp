// The capture screens on the program's own source, without a fake: on a
// machine without a camera, and when the camera module is missing, both say
// there is no device and close, as they do for a source without devices.
#include "pacientes_fixture.h"
#include "patients/fotos/captura.h"
#include "patients/fotos/configuracao_placa.h"
#include "platform/capture/camerasource.h"
#include "platform/os/folders.h"

// Points the config and temp folders into the test directory and clears the capture factory, so
// the screens build their own source; TearDown undoes each setting and deletes the configuration
// screen the test leaves behind.
class CapturaSemCameraTest : public PacientesTest
{
protected:
    void SetUp() override
    {
        PacientesTest::SetUp();
        os::setConfigFolder(dir.path() + QStringLiteral("/config"));
        os::setTempFolder(dir.path() + QStringLiteral("/tmp"));
        capture::setFactory({});
    }
    void TearDown() override
    {
        delete FConfiguracao_Placa;
        // Each case sets the module folders, so they are reset here for later tests.
        capture::setCameraModuleFolders({});
        os::setConfigFolder(QString());
        os::setTempFolder(QString());
        PacientesTest::TearDown();
    }
};

TEST_F(CapturaSemCameraTest, BothScreensSayThereIsNoDeviceAndClose)
{
    struct Caso
    {
        const char *nome;
        bool semModulo;
    };
    const Caso casos[] = {{"the camera module loaded, no camera on the machine", false},
                          {"the camera module missing", true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Searching only sem_modulo makes hasCamera false in the second case; the empty list keeps
        // the default search.
        capture::setCameraModuleFolders(c.semModulo ? QStringList{dir.path() + QStringLiteral("/sem_modulo")}
                                                    : QStringList());
        TFCaptura janela([](const QString &) { return true; });
        auto *fonte = dynamic_cast<capture::CameraSource *>(janela.Fonte);
        ASSERT_TRUE(fonte);
        EXPECT_EQ(fonte->hasCamera(), !c.semModulo);
        // GTEST_SKIP returns from the whole test, so the remaining case is skipped too.
        if (!fonte->devices().isEmpty())
            GTEST_SKIP() << "this machine has a camera";
        janela.show();
        // Calling the timer handler directly runs the device check without waiting on an event
        // loop.
        janela.TimerTimer();
        EXPECT_EQ(responder.last(), QStringLiteral("Não foi encontrada nenhuma placa de captura instalada no computador."));
        EXPECT_FALSE(janela.isVisible());

        // Drops the previous case's configuration screen before a new one is created.
        delete FConfiguracao_Placa;
        TFConfiguracao_Placa *cfg = Cria_FConfiguracao_Placa();
        cfg->show();
        cfg->TimerTimer();
        EXPECT_EQ(responder.last(),
                  QStringLiteral("Não foi encontrada nenhuma webcam / placa de captura instalada no computador."));
        EXPECT_FALSE(cfg->isVisible());
    }
}
