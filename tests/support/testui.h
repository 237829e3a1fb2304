#pragma once

#include "JSON/userinterface.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Answers message boxes from a queue and records what the core showed. Installs itself
// for its lifetime; tests create one per test, so nothing carries over between tests.
class TTestUserInterface final : public TUserInterface {
public:
    struct Shown {
        Kind kind;
        QString text;
        int buttons;
        int waitDepth; // wait cursors on while the box was shown
    };

    TTestUserInterface() { TUserInterface::install(this); }
    ~TTestUserInterface() override { TUserInterface::install(nullptr); }
    TTestUserInterface(const TTestUserInterface&) = delete;
    TTestUserInterface& operator=(const TTestUserInterface&) = delete;

    // The answer for the next message box; without one, the first of Ok/Yes offered.
    void queueAnswer(int button) { answers.append(button); }

    int messageBox(Kind kind, const QString& text, int buttons) override {
        shown.append({kind, text, buttons, waitDepth});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return (buttons & Ok) ? Ok : (buttons & Yes) ? Yes : buttons;
    }
    // The answer to the next choice between versions; without one, the default (one message
    // box, answered from the queue above).
    void queueScelta(std::optional<std::vector<bool>> scelta) { scelte.append(std::move(scelta)); }

    std::optional<std::vector<bool>> sceltaVersioni(const QString& text,
                                                    const std::vector<TVoceScelta>& voci,
                                                    const QString& primo,
                                                    const QString& secondo) override {
        sceltePoste.append({text, voci});
        if (!scelte.isEmpty())
            return scelte.takeFirst();
        return TUserInterface::sceltaVersioni(text, voci, primo, secondo);
    }
    // The name the next file chooser (to write or to read) answers; without one, cancelled.
    void queueNomeFile(const QString& nome) { nomiFile.append(nome); }
    QString nomeFileDaSalvare(const QString& titolo, const QString&, const QString&) override {
        sceltiFile.append(titolo);
        return nomiFile.isEmpty() ? QString() : nomiFile.takeFirst();
    }
    QString nomeFileDaAprire(const QString& titolo, const QString&) override {
        sceltiFile.append(titolo);
        return nomiFile.isEmpty() ? QString() : nomiFile.takeFirst();
    }
    void setWaitCursor(bool on) override {
        waitDepth += on ? 1 : -1;
        if (waitDepth > maxWaitDepth)
            maxWaitDepth = waitDepth;
    }
    bool openWithSystem(const QString& path, QString& error) override {
        opened.append(path);
        if (!openError.isEmpty()) {
            error = openError;
            return false;
        }
        return true;
    }
    bool pdfViewerRegistered() override { return pdfViewer; }

    QStringList texts() const {
        QStringList out;
        for (const Shown& s : shown)
            out.append(s.text);
        return out;
    }

    QList<Shown> shown;
    QList<int> answers;
    struct SceltaPosta {
        QString text;
        std::vector<TVoceScelta> voci;
    };
    QList<SceltaPosta> sceltePoste;
    QList<std::optional<std::vector<bool>>> scelte;
    QStringList nomiFile;
    QStringList sceltiFile;
    QStringList opened;
    QString openError;
    bool pdfViewer = true;
    int waitDepth = 0;
    int maxWaitDepth = 0;
};
