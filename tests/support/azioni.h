#pragma once

#include "presenze/FormPresenzeU.h"
#include "presenze/model/documentopresenze.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

// Presses the action (by its keys) or button (with the mouse) named `nome` in `finestra` as
// its user would: it must be there and enabled. Fails the check otherwise, pressing nothing.
[[nodiscard]] inline ::testing::AssertionResult premi(QWidget& finestra, const char* nome) {
    if (auto* a = finestra.findChild<QAction*>(QLatin1String(nome))) {
        if (!a->isEnabled())
            return ::testing::AssertionFailure() << nome << " is disabled";
        a->trigger();
        return ::testing::AssertionSuccess();
    }
    if (auto* b = finestra.findChild<QAbstractButton*>(QLatin1String(nome))) {
        if (!b->isEnabled())
            return ::testing::AssertionFailure() << nome << " is disabled";
        b->click();
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no action or button " << nome;
}

// "Carica presenze" as the user reaches it: a month still open is put away first with
// "Annulla modifiche e scegli altra azienda" (which asks about unsaved work).
[[nodiscard]] inline ::testing::AssertionResult caricaPresenze(TFormPresenze& w) {
    if (w.documento().isCaricato()) {
        ::testing::AssertionResult chiuso = premi(w, "btAnnullaModifiche");
        if (!chiuso)
            return chiuso;
    }
    return premi(w, "btApri");
}
