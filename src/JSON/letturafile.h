// Reading the program's local files within a bound that fits their kind: only regular files
// (or links to one) are opened, and never more than the bound plus one byte is read, so a
// device, a pipe or a file grown without end cannot freeze the program or exhaust memory.

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Restore points and state files: one month's document (kLimiteFileDocumento).
qint64 LimiteFileDocumento();
// A client's file of hours to import (kLimiteFileImportazione).
qint64 LimiteFileImportazione();
// Saved logins and options (kLimiteFileOpzioni).
qint64 LimiteFileOpzioni();

// The whole content of `percorso` when it is a regular file of at most `limite` bytes.
// Otherwise nothing, with `causa` set to why, in Italian, for a message that names the file.
std::optional<QByteArray> leggiFileLimitato(const QString& percorso, qint64 limite, QString& causa);
