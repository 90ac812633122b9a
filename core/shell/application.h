#pragma once
#include <QApplication>
#include <exception>

// The application object of the program: every error that no screen caught
// ends here instead of ending the program. A lost database connection starts
// the reconnection; any other error is shown with its own text.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // What the handler does with one caught error (also used where an error
    // escapes outside event delivery).
    static void Trata_Erro(std::exception_ptr erro);

    // Runs a handler Qt called (a click, a timer) and hands its error to
    // Trata_Erro right here. Thrown on, the error would unwind Qt's own
    // frames, which are built without exception support: their clean-up
    // would be skipped.
    template <typename F>
    static void Protegido(F &&acao)
    {
        try {
            acao();
        } catch (...) {
            Trata_Erro(std::current_exception());
        }
    }
    // (Layers below the shell reach the same handler through
    // ui::deliverErrors, which the constructor points here.)
};
