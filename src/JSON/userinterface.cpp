#include "JSON/userinterface.h"

namespace {

class TSilentUserInterface final : public TUserInterface {
public:
    int messageBox(Kind, const QString&, int buttons) override {
        return (buttons & Ok) ? Ok : (buttons & Yes) ? Yes : buttons;
    }
    void setWaitCursor(bool) override {}
    bool openWithSystem(const QString&, QString& error) override {
        error = QStringLiteral("nessuna interfaccia utente");
        return false;
    }
    bool pdfViewerRegistered() override { return false; }
};

TUserInterface*& installed() {
    static TUserInterface* ui = nullptr;
    return ui;
}

} // namespace

TUserInterface& TUserInterface::current() {
    static TSilentUserInterface silent;
    TUserInterface* ui = installed();
    return ui ? *ui : silent;
}

void TUserInterface::install(TUserInterface* ui) {
    installed() = ui;
}

int TUserInterface::domanda(const QString& text, const QString& dettagli, const QString&,
                            const QString&) {
    return messageBox(Kind::Confirmation,
                      dettagli.isEmpty() ? text : text + QStringLiteral("\n\n") + dettagli,
                      Yes | No);
}
