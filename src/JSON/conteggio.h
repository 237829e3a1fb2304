// Counts in user texts, with the Italian rule for singular and plural: the singular for
// exactly one, the plural for any other number, 0 included ("0 celle", "1 cella").

#pragma once

#include <QString>

// True when `n` takes the singular.
bool isSingolare(qint64 n);

// `n` followed by the noun (and what agrees with it) in the form `n` takes: "1 modifica",
// "2 modifiche", "1 azienda salvata".
QString conteggio(qint64 n, const QString& singolare, const QString& plurale);

// The form of a phrase for `n`: `uno` when `n` takes the singular, otherwise `altri`; "%1"
// in the form chosen stands for `n` ("… e un'altra", "… e altre %1"). Other placeholders
// are left for the caller.
QString perNumero(qint64 n, const QString& uno, const QString& altri);
