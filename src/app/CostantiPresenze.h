// The program's own files (manual, release notes, logo) found beside the program or in the
// installed data folder, and files opened with the system.

#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// Opens `AFile` with the program associated with it; raises TError naming the file
// when the system cannot open it.
void WinOpen(const QString& AFile);

// The folders of the program's own files ("NoteOperative", "immagini"), in the order they
// are searched: beside the program, then the installed data folder (share/presenze/ under
// the prefix of a program in bin/).
QStringList cartelleProgramma();
// The first of `cartelle` that holds the file `relativo`; empty when none does.
QString trovaFileProgramma(const QString& relativo,
                           const QStringList& cartelle = cartelleProgramma());

// The user manual, relative to a folder of the program's files.
inline constexpr const char* kManualeUtente =
    "NoteOperative/Morlu Manuale utente per la Immissione delle presenze.pdf";

// Loads "immagini/logo-presenze.jpg" from the program's files into `pic`; a missing or
// unreadable file leaves `pic` as it is. True when the logo was loaded.
bool loadFileLogo(QPixmap& pic);
