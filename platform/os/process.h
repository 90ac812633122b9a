#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace os {

// How a run of an outside program ended.
struct RunResult
{
    bool started = false;   // the program could be started at all
    bool finished = false;  // it ended on its own within the time limit
    bool timedOut = false;  // it was still running at the limit and was killed
    bool interrupted = false;  // the program was told to end (SIGTERM, SIGINT) meanwhile: it was killed
    int exitCode = -1;      // valid when finished
    QString error;          // why it could not start or did not finish
};

// Runs `program` with `arguments` (an argument list: no shell ever parses
// them) in `workingFolder`, with no window of its own, feeding `input` to its
// standard input (then closed), and waits at most `timeoutMs` for it to end.
// It runs in a process group of its own: a program still running at the
// limit is killed with every process it started (a mailer's own sender, say,
// that would otherwise still act after the caller said it failed), and so
// is it when this program is told to end (SIGTERM, SIGINT) while it waits.
// When it ends on its own, what it left running in its group is ended too:
// the run is over when the call returns. Its output is discarded.
RunResult runProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
                     int timeoutMs, const QByteArray &input = QByteArray());

// Starts `program` and does not wait for it (it outlives this process).
bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder);

// This computer's name as the network knows it.
QString hostName();

} // namespace os
