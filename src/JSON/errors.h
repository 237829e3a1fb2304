#pragma once

#include <QString>
#include <stdexcept>

// An error raised by a command; its text reaches the user through the standard error report.
class TError : public std::runtime_error {
public:
    explicit TError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};
