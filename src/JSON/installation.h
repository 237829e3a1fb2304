#pragma once

#include <QString>
#include <optional>

// A setting of the installation: the environment variable PRESENZE_<KEY> (upper case) when
// set, otherwise `key` in the section [installazione] of the file beside the program with
// the program's base name and the extension ".ini". Empty when neither has it.
QString InstallationSetting(const QString& key);

// "Timeout": the seconds each network operation may wait; none when not set or not a
// positive number.
std::optional<int> InstallationTimeout();
