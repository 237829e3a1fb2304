// An options file read within its bound (a file refused is left as it is), written whole or
// not at all for the user only, and renamed aside.

#include "JSON/LocalOptionU.h"

#include "JSON/errors.h"
#include "JSON/letturafile.h"
#include "JSON/localpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

// Holds one options object between Load and Save. The caller sets the file name, loads, changes or
// replaces the shared Data, and saves. Load also records a refusal, and Save checks it, so a file
// that could not be read is not overwritten with defaults.
TLocalOption::TLocalOption() : lInitialDir(getInitialDir()), lLimite(LimiteFileOpzioni()) {}

QString TLocalOption::getInitialDir() {
    return localpaths::perUserFolder();
}

bool TLocalOption::Load() {
    // Cleared first, so a failed Load leaves neither the previous file's data nor its refusal.
    lData.reset();
    lRifiuto.clear();
    if (lFileName.trimmed().isEmpty() || !QFileInfo::exists(filePath()))
        return false;
    QString causa;
    std::optional<QByteArray> letto = leggiFileLimitato(filePath(), lLimite, causa);
    if (!letto) {
        lRifiuto = QStringLiteral("Il file %1 non è stato letto: %2. Si usano i valori "
                                  "predefiniti e il file resta com'è.")
                       .arg(QDir::toNativeSeparators(filePath()), causa);
        return false;
    }
    QByteArray text = std::move(*letto);
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    TJson value = TJson::parse(text.cbegin(), text.cend(), nullptr, false);
    // Unlike a refusal, this leaves lRifiuto empty, so a later Save with new Data replaces the
    // damaged file.
    if (value.is_discarded())
        return false;
    if (!value.is_object())
        throw TError(
            QStringLiteral("LocalOption : il file %1 non contiene un oggetto JSON").arg(lFileName));
    lData = std::make_shared<TJson>(std::move(value));
    return true;
}

void TLocalOption::Save() {
    if (lFileName.trimmed().isEmpty() || !lData || !lRifiuto.isEmpty())
        return;
    const std::string text = lData->dump(-1, ' ', true);
    // Access is restricted on the temporary file before any content is written to it, and the
    // target changes only at commit.
    QSaveFile file(filePath());
    // Reset so that the error reported below is not left over from an earlier call.
    errno = 0;
    // Logins, options and states are the user's alone.
    if (!file.open(QIODevice::WriteOnly) || !localpaths::setPrivate(file) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
        // Copied at once, because building the message may change errno.
        const int numero = errno;
        throw TError(QStringLiteral("Impossibile scrivere il file %1: %2.")
                         .arg(QDir::toNativeSeparators(filePath()), causaErroreFile(file, numero)));
    }
}

void TLocalOption::Archivia(const QString& flArchivia) {
    if (flArchivia.trimmed().isEmpty())
        return;
    // QFile::rename refuses an existing target, so an archive is never overwritten.
    QFile::rename(filePath(), lInitialDir + flArchivia);
}

bool TLocalOption::Find(const TJson& alist, const std::string& key, const QString& value) {
    if (!alist.is_array())
        return false;
    bool found = false;
    for (const TJson& item : alist) {
        QString text;
        if (item.is_object()) {
            const auto it = item.find(key);
            // Numbers are compared by their JSON text: 12 matches "12", but 12.0 does not.
            if (it != item.end() && it->is_string())
                text = QString::fromStdString(it->get<std::string>());
            else if (it != item.end() && it->is_number())
                text = QString::fromStdString(it->dump());
        }
        if (text == value)
            found = true;
    }
    return found;
}
