#pragma once

#include <QByteArray>
#include <QString>

// The traffic trace of the HTTP clients: one file for the whole program, opened,
// appended to and closed for every entry. Authorization values never reach it.
class TTrace {
public:
    explicit TTrace(quint32 socketId) : FSocketId(socketId) {}

    void event(const QByteArray& detail) const;
    void sent(const QByteArray& bytes) const;
    void received(const QByteArray& bytes) const;

    // The trace file: the program's base name + ".slog", beside the program or, when that
    // folder is not writable, in the per-user folder.
    static QString filePath();
    // Replaces the trace file (tests); an empty path restores the default.
    static void setFilePath(const QString& path);
    // Replaces the value of Authorization headers in outgoing header text.
    static QByteArray maskCredentials(const QByteArray& headers);

private:
    void append(const QByteArray& body) const;
    quint32 FSocketId;
};
