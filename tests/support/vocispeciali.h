#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <sys/stat.h>

// What can stand at a path where the program expects a small regular file, besides a file too
// large: none of them may be opened (a pipe would block) nor read without end (a device).
enum class TVoceSpeciale { Fifo, Dispositivo, Cartella };

inline const char* nomeVoce(TVoceSpeciale voce) {
    switch (voce) {
    case TVoceSpeciale::Fifo:
        return "a FIFO";
    case TVoceSpeciale::Dispositivo:
        return "a link to /dev/zero";
    case TVoceSpeciale::Cartella:
        return "a directory";
    }
    return "?";
}

// Makes `voce` at `percorso`; false when it could not be made.
inline bool creaVoce(TVoceSpeciale voce, const QString& percorso) {
    switch (voce) {
    case TVoceSpeciale::Fifo:
        return ::mkfifo(QFile::encodeName(percorso).constData(), 0600) == 0;
    case TVoceSpeciale::Dispositivo:
        return QFile::link(QStringLiteral("/dev/zero"), percorso);
    case TVoceSpeciale::Cartella:
        return QDir().mkdir(percorso);
    }
    return false;
}
