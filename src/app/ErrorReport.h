// How an error raised by a command reaches the user: the standard error report and the
// application object that keeps the program running after one.

#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

// The standard error report: an error raised by a command is shown in an error box
// with its text, and the program goes on.
void ShowStandardError(const std::exception& error);

// Runs a command, reporting whatever error it raises.
template <class F> void runCommand(F&& command) {
    try {
        std::forward<F>(command)();
    } catch (const std::exception& e) {
        ShowStandardError(e);
    }
}

// The application object: an error that escapes an event handler is reported the same
// way instead of ending the program.
class TPresenzeApplication final : public QApplication {
    Q_OBJECT
public:
    TPresenzeApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
