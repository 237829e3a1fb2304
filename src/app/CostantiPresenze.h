#pragma once

#include <QPixmap>
#include <QString>

// Opens `AFile` with the program associated with it; raises TError naming the file
// when the system cannot open it.
void WinOpen(const QString& AFile);

// Loads "immagini/logo-presenze.jpg" beside the program into `pic`; a missing or
// unreadable file leaves `pic` as it is. True when the logo was loaded.
bool loadFileLogo(QPixmap& pic);

// Where loadFileLogo looks for the logo.
QString logoFilePath();
