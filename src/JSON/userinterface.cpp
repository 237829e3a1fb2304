// The silent user interface used while none is installed, the installed one, and the
// defaults that make the richer questions out of message boxes.

#include "JSON/userinterface.h"

#include "JSON/Avanzamento.h"

namespace {

// Provides the interface that answers while no other is installed, and base-class fallbacks that
// reduce questions to messageBox or give an empty answer. current() chooses between the installed
// object and the silent one at each call, so an install takes effect from the next call on.
class TSilentUserInterface final : public TUserInterface {
public:
    int messageBox(Kind, const QString&, int buttons) override {
        // Ok is preferred to Yes: Yes | No | Cancel answers Yes. With neither, the mask itself
        // comes back, so No | Cancel gives 0xA, which is no single button.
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
    // Only the pointer is kept: the object must outlive its installation.
    installed() = ui;
}

int TUserInterface::domanda(const QString& text, const QString& dettagli, const QString&,
                            const QString&) {
    return messageBox(Kind::Confirmation,
                      dettagli.isEmpty() ? text : text + QStringLiteral("\n\n") + dettagli,
                      Yes | No);
}

std::optional<std::vector<bool>>
TUserInterface::sceltaVersioni(const QString& text, const std::vector<TVoceScelta>& voci,
                               const QString& primo, const QString& secondo) {
    QString elenco = text;
    for (const TVoceScelta& v : voci)
        elenco += QStringLiteral("\n\n%1\n%2:\n%3\n%4:\n%5")
                      .arg(v.titolo, primo, v.primo, secondo, v.secondo);
    elenco += QStringLiteral("\n\nSì: %1. No: %2.").arg(primo, secondo);
    const int risposta = messageBox(Kind::Confirmation, elenco, Yes | No | Cancel);
    if (risposta != Yes && risposta != No)
        return std::nullopt;
    // One answer is copied to every item: No on three items gives {false, false, false}. An empty
    // list gives an empty vector, which is distinct from a cancel.
    return std::vector<bool>(voci.size(), risposta == Yes);
}

QString TUserInterface::nomeFileDaSalvare(const QString&, const QString&, const QString&) {
    return {};
}

QString TUserInterface::nomeFileDaAprire(const QString&, const QString&) {
    return {};
}

QString TUserInterface::cartella(const QString&) {
    return {};
}

void TUserInterface::trasferimento(const QString&,
                                   const std::function<void(TAvanzamento&)>& lavoro) {
    // Lives for this call only, so the transfer must not keep the reference.
    TAvanzamento avanzamento;
    lavoro(avanzamento);
}
