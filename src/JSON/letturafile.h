#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading the program's local files within a bound that fits their kind: only regular files
// (or links to one) are opened, and never more than the bound plus one byte is read, so a
// device, a pipe or a file grown without end cannot freeze the program or exhaust memory.

// Restore points and state files: one month's document. The installation setting
// "LimiteFileDocumento" (bytes) when it is a positive number, otherwise 256 MB.
qint64 LimiteFileDocumento();
// Saved logins and options: the installation setting "LimiteFileOpzioni" (bytes) when it is
// a positive number, otherwise 4 MB.
qint64 LimiteFileOpzioni();

// The whole content of `percorso` when it is a regular file of at most `limite` bytes.
// Otherwise nothing, with `causa` set to why, in Italian, for a message that names the file.
std::optional<QByteArray> leggiFileLimitato(const QString& percorso, qint64 limite, QString& causa);
