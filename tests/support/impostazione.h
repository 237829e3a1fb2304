// Installation settings set for one test only.

#pragma once

#include <QByteArray>
#include <QString>

// An installation setting for the life of the object, through its environment variable
// (PRESENZE_<KEY>); removed afterwards.
class TImpostazione {
public:
    TImpostazione(const char* variabile, const QString& valore) : FVariabile(variabile) {
        qputenv(FVariabile, valore.toUtf8());
    }
    ~TImpostazione() { qunsetenv(FVariabile); }
    TImpostazione(const TImpostazione&) = delete;
    TImpostazione& operator=(const TImpostazione&) = delete;

private:
    const char* FVariabile;
};
