// The user interface of the tests: scripted answers and a record of every message and question
// the program showed.

#pragma once

#include "JSON/Avanzamento.h"
#include "JSON/userinterface.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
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

    // Something that happens while the next message box or choice is open (a colleague
    // saves meanwhile); it runs once, before the box is answered.
    void queueIntanto(std::function<void()> f) { intanto.append(std::move(f)); }

    int messageBox(Kind kind, const QString& text, int buttons) override {
        eseguiIntanto();
        shown.append({kind, text, buttons, waitDepth});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return (buttons & Ok) ? Ok : (buttons & Yes) ? Yes : buttons;
    }
    // The answer to the next choice between versions; without one, the default (one message
    // box, answered from the queue above).
    void queueScelta(std::optional<std::vector<bool>> scelta) { scelte.append(std::move(scelta)); }
    // The next choice takes the first version of every item (`primo`) or the second.
    void queueSceltaTutte(bool primo) { tutte.append(primo); }

    std::optional<std::vector<bool>> sceltaVersioni(const QString& text,
                                                    const std::vector<TVoceScelta>& voci,
                                                    const QString& primo,
                                                    const QString& secondo) override {
        eseguiIntanto();
        sceltePoste.append({text, voci});
        if (!tutte.isEmpty())
            return std::vector<bool>(voci.size(), tutte.takeFirst());
        if (!scelte.isEmpty())
            return scelte.takeFirst();
        return TUserInterface::sceltaVersioni(text, voci, primo, secondo);
    }
    // The name the next file or folder chooser answers; without one, cancelled.
    void queueNomeFile(const QString& nome) { nomiFile.append(nome); }
    QString nomeFileDaSalvare(const QString& titolo, const QString&, const QString&) override {
        sceltiFile.append(titolo);
        return nomiFile.isEmpty() ? QString() : nomiFile.takeFirst();
    }
    QString nomeFileDaAprire(const QString& titolo, const QString&) override {
        sceltiFile.append(titolo);
        return nomiFile.isEmpty() ? QString() : nomiFile.takeFirst();
    }
    QString cartella(const QString& titolo) override {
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
    // The next transfer is cancelled by the user: before it starts (`dopoByte` < 0), or once
    // that many bytes of the reply have arrived (it then runs on a thread of its own while
    // this one watches its progress, as the program's progress window does).
    void queueAnnulla(qint64 dopoByte = -1) { annullamenti.append(dopoByte); }
    // The next transfer runs to its end (before a cancel queued for a later one).
    void queueSenzaAnnullare() { annullamenti.append(std::nullopt); }
    void trasferimento(const QString& titolo,
                       const std::function<void(TAvanzamento&)>& lavoro) override {
        trasferimenti.append(titolo);
        TAvanzamento avanzamento;
        if (annullamenti.isEmpty()) {
            lavoro(avanzamento);
            return;
        }
        const std::optional<qint64> quando = annullamenti.takeFirst();
        if (!quando) {
            lavoro(avanzamento);
            return;
        }
        const qint64 dopo = *quando;
        if (dopo < 0) {
            avanzamento.annulla();
            lavoro(avanzamento);
            return;
        }
        std::atomic<bool> finito{false};
        std::exception_ptr errore;
        std::thread filo([&] {
            try {
                lavoro(avanzamento);
            } catch (...) {
                errore = std::current_exception();
            }
            finito = true;
        });
        while (!finito && avanzamento.byteRicevuti() < std::max<qint64>(dopo, 1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        avanzamento.annulla();
        filo.join();
        if (errore)
            std::rethrow_exception(errore);
    }

    QStringList texts() const {
        QStringList out;
        for (const Shown& s : shown)
            out.append(s.text);
        return out;
    }

    void eseguiIntanto() {
        if (!intanto.isEmpty())
            intanto.takeFirst()();
    }

    QList<Shown> shown;
    QList<std::function<void()>> intanto;
    QList<int> answers;
    struct SceltaPosta {
        QString text;
        std::vector<TVoceScelta> voci;
    };
    QList<SceltaPosta> sceltePoste;
    QList<std::optional<std::vector<bool>>> scelte;
    QList<bool> tutte;
    QStringList nomiFile;
    QStringList sceltiFile;
    QStringList opened;
    QString openError;
    bool pdfViewer = true;
    // The titles of the transfers run, and the cancels still to come.
    QStringList trasferimenti;
    QList<std::optional<qint64>> annullamenti;
    int waitDepth = 0;
    int maxWaitDepth = 0;
};
