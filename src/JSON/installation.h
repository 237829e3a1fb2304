// The installation's settings (environment or the .ini beside the program): the network
// timeout and the bounds on what a transfer or a local file may bring in.

#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// A setting of the installation: the environment variable PRESENZE_<KEY> (upper case) when
// set, otherwise `key` in the section [installazione] of the file beside the program with
// the program's base name and the extension ".ini". Empty when neither has it.
QString InstallationSetting(const QString& key);

// "Timeout": the seconds each network operation may wait; none when not set or not a
// positive number.
std::optional<int> InstallationTimeout();

// A bound on what one transfer or one local file may bring in: the installation setting that
// changes it (whole MB) and the MB it has when the setting is missing or not a positive number.
struct TLimite {
    const char* chiave;
    int mbPredefiniti;
};

// Any reply of the web service; a month of 5,000 employees is about 14 MB.
inline constexpr TLimite kLimiteRisposta{"MaxRisposta", 256};
// A downloaded print-out; a month of 5,000 employees prints to about 2 MB.
inline constexpr TLimite kLimiteStampa{"MaxStampa", 64};
// A downloaded installer or its signature.
inline constexpr TLimite kLimiteAggiornamento{"MaxAggiornamento", 512};
// A restore point or state file read back: one month's document, as large as a reply.
inline constexpr TLimite kLimiteFileDocumento{"MaxFileDocumento", 256};
// A client's file of hours to import; 155,000 hours in a CSV take about 5 MB.
inline constexpr TLimite kLimiteFileImportazione{"MaxFileImportazione", 64};
// Saved logins and options; those of a whole office take a few kilobytes.
inline constexpr TLimite kLimiteFileOpzioni{"MaxFileOpzioni", 4};

// The bound in bytes that the installation gives `limite`.
qint64 InstallationLimit(const TLimite& limite);
