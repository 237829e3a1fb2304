#pragma once

#include <QString>

// A setting of the installation: the environment variable PRESENZE_<KEY> (upper case) when
// set, otherwise `key` in the section [installazione] of the file beside the program with
// the program's base name and the extension ".ini". Empty when neither has it.
QString InstallationSetting(const QString& key);
