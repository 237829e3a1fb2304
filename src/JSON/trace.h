// The traffic trace of the HTTP clients, for telling afterwards what went over the wire.

#pragma once

#include <QByteArray>
#include <QString>

// The traffic trace of the HTTP clients: one file for the whole program, opened,
// appended to and closed for every entry, readable by the user only. Authorization values
// never reach it. When the file reaches MaxBytes it becomes the older file (filePath() +
// ".1", replacing the previous one) and a new file starts. The installation setting
// "Trace" = 0 (or no, off, false) switches the trace off for the clients made afterwards.
class TTrace {
public:
    static constexpr qint64 MaxBytes = 10 * 1024 * 1024;

    explicit TTrace(quint32 socketId);

    void event(const QByteArray& detail) const;
    void sent(const QByteArray& bytes) const;
    void received(const QByteArray& bytes) const;

    // The trace file: the program's base name + ".slog", beside the program or, when that
    // folder is not writable, in the per-user folder.
    static QString filePath();
    // Whether the installation leaves the trace on.
    static bool enabled();
    // Replaces the trace file (tests); an empty path restores the default.
    static void setFilePath(const QString& path);
    // Replaces the value of Authorization headers in outgoing header text.
    static QByteArray maskCredentials(const QByteArray& headers);

private:
    void append(const QByteArray& body) const;
    quint32 FSocketId;
    bool FEnabled;
};
