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
    // (Layers below the shell reach it through ui::deliverErrors and
    // ui::guarded, which the constructor points here.)
};
