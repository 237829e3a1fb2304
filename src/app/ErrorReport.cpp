// The standard error box for a command's error, and the application's event delivery that
// reports an escaping error instead of ending the program.

#include "app/ErrorReport.h"

#include "app/FormatKeyU.h"
#include "JSON/errors.h"

void ShowStandardError(const std::exception& error) {
    const auto* known = dynamic_cast<const TError*>(&error);
    const QString text = known ? known->text() : QString::fromLocal8Bit(error.what());
    QV_MessageBox(text, TUserInterface::Kind::Error, TUserInterface::Ok);
}

TPresenzeApplication::TPresenzeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPresenzeApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowStandardError(e);
    }
    return false;
}
