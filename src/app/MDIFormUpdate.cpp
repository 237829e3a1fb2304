// Main window: the software update check, its question and download, and the release notes.
#include "app/CostantiPresenze.h"
#include "app/ErrorReport.h"
#include "app/FormatKeyU.h"
#include "app/MDIFormU.h"
#include "update/UpdateService.h"

#include <QProgressDialog>

#include <limits>

// Takes an update from the first check to the start of the installation. SoftwareUpdate gives up
// early without a configured key, then CanInstall looks for a new version and asks the user, and
// only a Yes leads to the progress dialog and to Install, run through runCommand. The steps share
// FUpdate, so the check has to come before the question, which shows the version it found.
void TMDIForm::SoftwareUpdate(bool richiesto) {
    log(QStringLiteral("Software update ..."));
    if (!TUpdateService::isConfigurato()) {
        const QString testo =
            QStringLiteral("Aggiornamenti non configurati: manca la chiave degli aggiornamenti "
                           "(Update_Passphrase) nelle impostazioni dell'installazione.");
        log(testo);
        // Without richiesto the missing key is only logged, so no box appears.
        if (richiesto)
            WarningMsgBox(testo);
        return;
    }
    if (!CanInstall())
        return;
    QProgressDialog progresso(QStringLiteral("Scaricamento dell'aggiornamento ..."),
                              QStringLiteral("Annulla"), 0, 0, this);
    progresso.setObjectName(QStringLiteral("ProgressoAggiornamento"));
    progresso.setAccessibleName(QStringLiteral("Scaricamento dell'aggiornamento"));
    progresso.setWindowTitle(QString::fromLatin1(Title));
    progresso.setWindowModality(Qt::WindowModal);
    progresso.setMinimumDuration(0);
    // A modal progress dialog keeps the window painted and its Annulla working.
    FUpdate->OnDownload = [&progresso](qint64 fatti, qint64 totale) {
        // The dialog counts in int. A total of 3000000000 bytes, or an unknown one, takes the
        // other branch and leaves the range at 0 to 0.
        if (totale > 0 && totale <= std::numeric_limits<int>::max()) {
            progresso.setMaximum(int(totale));
            progresso.setValue(int(fatti));
        } else {
            progresso.setValue(0);
        }
        return !progresso.wasCanceled();
    };
    runCommand([this] {
        if (!FUpdate->Install())
            log(QStringLiteral("Aggiornamento annullato."));
    });
    // The callback refers to the local progresso and must not stay set once this function returns.
    FUpdate->OnDownload = nullptr;
}

bool TMDIForm::CanInstall() {
    // HasNewVersion is asked only after a successful check; a failed check ends like no news,
    // without a question.
    if (!FUpdate->CheckUpdate(svcParms) || !FUpdate->HasNewVersion())
        return false;
    return RichiestaMsgBox(
               QStringLiteral("Un nuovo aggiornamento del programma è disponibile: %1\r\n"
                              "Installare adesso?")
                   .arg(FUpdate->GetNewVersion())) == TUserInterface::Yes;
}

void TMDIForm::OnInstall() {
    // The installer runs: the program ends (the child windows are asked first).
    close();
}

void TMDIForm::btNoteClick() {
    apriFileProgramma(TUpdateService::NoteFile(), QStringLiteral("Note di rilascio non trovate."));
}
