// Entries that are not small regular files (a pipe, a device, a folder, a file past the
// bound), for the tests that the program refuses to read them.

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

// What can stand at a path where the program expects a small regular file, besides a file too
// large: none of them may be opened (a pipe would block) nor read without end (a device).
enum class TVoceIrregolare { Fifo, Dispositivo, Cartella };

// Makes `voce` at `percorso`; false when it could not be made.
inline bool creaVoce(TVoceIrregolare voce, const QString& percorso) {
    switch (voce) {
    case TVoceIrregolare::Fifo:
        return ::mkfifo(QFile::encodeName(percorso).constData(), 0600) == 0;
    case TVoceIrregolare::Dispositivo:
        return QFile::link(QStringLiteral("/dev/zero"), percorso);
    case TVoceIrregolare::Cartella:
        return QDir().mkdir(percorso);
    }
    return false;
}

// A small file of the program (saved logins, options) refused, and the cause its message
// gives: an irregular entry, or (none) a regular file one byte past the bound.
struct TFileRifiutato {
    const char* nome;
    std::optional<TVoceIrregolare> voce;
    const char* causa;
};
inline const TFileRifiutato kFileRifiutati[] = {
    {"a FIFO", TVoceIrregolare::Fifo, "non è un file ordinario"},
    {"a link to /dev/zero", TVoceIrregolare::Dispositivo, "non è un file ordinario"},
    {"a directory", TVoceIrregolare::Cartella, "al suo posto c'è una cartella"},
    {"past the bound", std::nullopt, "il file supera il limite di"},
};

// Puts the case at `percorso`, in place of whatever stood there: its entry, or `oltre`
// written as a regular file.
inline void preparaFileRifiutato(const TFileRifiutato& caso, const QString& percorso,
                                 const QByteArray& oltre) {
    QFile::remove(percorso);
    QDir(percorso).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(percorso).path()));
    if (caso.voce) {
        ASSERT_TRUE(creaVoce(*caso.voce, percorso));
        return;
    }
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(oltre), oltre.size());
}

// The case still stands at `percorso` as it was put there.
inline void verificaFileIntatto(const TFileRifiutato& caso, const QString& percorso,
                                const QByteArray& oltre) {
    const QFileInfo dopo(percorso);
    EXPECT_TRUE(dopo.exists());
    EXPECT_EQ(dopo.isFile(), !caso.voce);
    EXPECT_EQ(dopo.isSymLink(), caso.voce == TVoceIrregolare::Dispositivo);
    EXPECT_EQ(dopo.isDir(), caso.voce == TVoceIrregolare::Cartella);
    if (!caso.voce) {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), oltre);
    }
}
