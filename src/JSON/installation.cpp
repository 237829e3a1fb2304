// An installation setting read from PRESENZE_<KEY> or, failing that, from the section
// [installazione] of the .ini beside the program; the timeout and bounds made of them.

#include "JSON/installation.h"

#include "JSON/localpaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

QString InstallationSetting(const QString& key) {
    const QString env = qEnvironmentVariable(("PRESENZE_" + key.toUpper()).toLatin1().constData());
    if (!env.isEmpty())
        return env;
    if (!QCoreApplication::instance())
        return {};
    const QString ini = localpaths::programFolder() +
                        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                        QStringLiteral(".ini");
    if (!QFileInfo::exists(ini))
        return {};
    const QSettings settings(ini, QSettings::IniFormat);
    return settings.value(QStringLiteral("installazione/") + key).toString();
}

std::optional<int> InstallationTimeout() {
    bool ok = false;
    const int timeout = InstallationSetting(QStringLiteral("Timeout")).toInt(&ok);
    return ok && timeout > 0 ? std::optional<int>(timeout) : std::nullopt;
}

qint64 InstallationLimit(const TLimite& limite) {
    constexpr qint64 kMB = 1024 * 1024;
    // Beyond a terabyte is no bound at all.
    constexpr qint64 kMaxMB = 1024 * 1024;
    bool ok = false;
    const qint64 mb = InstallationSetting(QLatin1String(limite.chiave)).trimmed().toLongLong(&ok);
    return (ok && mb > 0 && mb <= kMaxMB ? mb : qint64(limite.mbPredefiniti)) * kMB;
}
