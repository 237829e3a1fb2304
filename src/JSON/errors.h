// The error a command raises for the user, and the Italian reading of a failed file
// operation.

#pragma once

#include <QFileDevice>
#include <QString>
#include <stdexcept>

// An error raised by a command; its text reaches the user through the standard error report.
class TError : public std::runtime_error {
public:
    explicit TError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// Why an operation on `file` failed, in Italian, for a message or the log: the cause for the
// system's error number `numero` (errno, read right after the failing call) followed by that
// number, or, without a number, what Qt found ("al suo posto c'è una cartella", ...). The
// system's own text, which may be English, is never used.
QString causaErroreFile(const QFileDevice& file, int numero);
