// The user interface as the core sees it, so that the core runs and is tested without
// widgets.

#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TAvanzamento;

// What the core asks of the user interface: message boxes, the wait cursor and
// opening files with the system. The program installs the Widgets implementation;
// tests install one that answers from a queue and records what was shown.
class TUserInterface {
public:
    enum class Kind { Information, Warning, Error, Confirmation, Plain };
    // Button codes, also the answers.
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

    virtual ~TUserInterface() = default;

    // Shows `text` modally and returns the button that closed the box.
    virtual int messageBox(Kind kind, const QString& text, int buttons) = 0;
    // A question with a long text below it (`dettagli`, shown scrollable) and two answers
    // named by the caller: `si` answers Yes, `no` answers No. By default a confirmation
    // message box with both texts.
    virtual int domanda(const QString& text, const QString& dettagli, const QString& si,
                        const QString& no);
    // One item to decide between two versions: its title and what each version holds.
    struct TVoceScelta {
        QString titolo;
        QString primo;
        QString secondo;
    };
    // Asks, for each of `voci`, which of two versions to take (`primo`, `secondo` name them);
    // per item, true for the first. None: the user cancelled. By default one confirmation
    // message box listing every item: Yes takes the first version of all, No the second of
    // all, Cancel cancels.
    virtual std::optional<std::vector<bool>> sceltaVersioni(const QString& text,
                                                            const std::vector<TVoceScelta>& voci,
                                                            const QString& primo,
                                                            const QString& secondo);
    // Asks where to write a file: `titolo` heads the chooser, `proposto` is the name offered,
    // `filtri` the kinds of file ("File CSV (*.csv)"). Empty: the user cancelled, as the
    // default does.
    virtual QString nomeFileDaSalvare(const QString& titolo, const QString& proposto,
                                      const QString& filtri);
    // Asks which file to read, as above. Empty: the user cancelled, as the default does.
    virtual QString nomeFileDaAprire(const QString& titolo, const QString& filtri);
    // Asks for a folder, as above. Empty: the user cancelled, as the default does.
    virtual QString cartella(const QString& titolo);
    virtual void setWaitCursor(bool on) = 0;
    // Runs `lavoro`, a transfer with the server, and returns once it has ended; an exception
    // it raises is raised here. `titolo` names it for the user ("Caricamento delle
    // presenze"). The transfer tells its progress and reads the user's cancel through its
    // argument, and touches nothing of the user interface (it may run on another thread).
    // By default it runs here and now and is never cancelled.
    virtual void trasferimento(const QString& titolo,
                               const std::function<void(TAvanzamento&)>& lavoro);
    // Opens `path` with its associated program; false with `error` set on failure.
    virtual bool openWithSystem(const QString& path, QString& error) = 0;
    // Whether a viewer for PDF files is registered with the system.
    virtual bool pdfViewerRegistered() = 0;

    // The installed interface; a silent one answering Ok when none is installed.
    static TUserInterface& current();
    // Installs `ui` (not owned); nullptr restores the silent one.
    static void install(TUserInterface* ui);
};

// Shows the wait cursor for the lifetime of the object.
class TWaitCursor {
public:
    TWaitCursor() { TUserInterface::current().setWaitCursor(true); }
    ~TWaitCursor() { TUserInterface::current().setWaitCursor(false); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
