// The user interface the program installs: the core's questions and messages as Qt dialogs.

#pragma once

#include "JSON/userinterface.h"

// The user interface of the program: Qt message boxes, the override cursor and the
// desktop's "open" action. Installs itself for its lifetime.
class TWidgetsUserInterface final : public TUserInterface {
public:
    TWidgetsUserInterface();
    ~TWidgetsUserInterface() override;
    TWidgetsUserInterface(const TWidgetsUserInterface&) = delete;
    TWidgetsUserInterface& operator=(const TWidgetsUserInterface&) = delete;

    int messageBox(Kind kind, const QString& text, int buttons) override;
    // A dialog: the question, the details in a read-only text box, the two named buttons.
    int domanda(const QString& text, const QString& dettagli, const QString& si,
                const QString& no) override;
    // A dialog: one row per item with the version chosen for it, both versions of the
    // current row, buttons to choose either version for all.
    std::optional<std::vector<bool>> sceltaVersioni(const QString& text,
                                                    const std::vector<TVoceScelta>& voci,
                                                    const QString& primo,
                                                    const QString& secondo) override;
    QString nomeFileDaSalvare(const QString& titolo, const QString& proposto,
                              const QString& filtri) override;
    QString nomeFileDaAprire(const QString& titolo, const QString& filtri) override;
    QString cartella(const QString& titolo) override;
    void setWaitCursor(bool on) override;
    // The transfer on a thread of its own; the interface thread repaints meanwhile (user input
    // held back) and, past `SogliaFinestra` ms, shows the progress window (TFinestraAvanzamento)
    // whose "Annulla" asks the transfer to stop. Returns once the transfer has ended.
    void trasferimento(const QString& titolo,
                       const std::function<void(TAvanzamento&)>& lavoro) override;
    static constexpr int SogliaFinestra = 500;
    bool openWithSystem(const QString& path, QString& error) override;
    bool pdfViewerRegistered() override;
};
