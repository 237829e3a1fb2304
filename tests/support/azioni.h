// The attendance window driven as its user drives it (actions, buttons, the toolbar's choices),
// so that the window tests go through what the clerk can reach.

#pragma once

#include "presenze/finestra/FormPresenzeU.h"
#include "presenze/model/documentopresenze.h"
#include "JSON/memtable.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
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

// The company (or one of its units) chosen in the toolbar as the user chooses it; fails when
// it is not in the list.
[[nodiscard]] inline ::testing::AssertionResult scegliAzienda(TFormPresenze& w, int azienda,
                                                              int unita = -1) {
    if (!w.TBAziende().Locate(QStringLiteral("CODICE_AZIENDA;CODICE_UNITA_PRODUT"),
                              QVariantList{azienda, unita}))
        return ::testing::AssertionFailure() << "no company " << azienda << "/" << unita;
    w.impostaAziendaCorrente();
    return ::testing::AssertionSuccess();
}

// The month and the company chosen in the toolbar.
[[nodiscard]] inline ::testing::AssertionResult scegliMese(TFormPresenze& w, int azienda,
                                                           const QString& mese, int anno) {
    w.findChild<QComboBox*>(QStringLiteral("cbMese"))->setCurrentText(mese);
    w.findChild<QComboBox*>(QStringLiteral("cbAnno"))->setEditText(QString::number(anno));
    return scegliAzienda(w, azienda);
}

// A month of a company chosen and loaded, then causale type `tipo` shown (nullptr: the
// filter as it is).
[[nodiscard]] inline ::testing::AssertionResult
apriMese(TFormPresenze& w, int azienda, const QString& mese, int anno, const char* tipo = nullptr) {
    ::testing::AssertionResult r = scegliMese(w, azienda, mese, anno);
    if (r)
        r = caricaPresenze(w);
    if (r && tipo != nullptr) {
        auto* filtro = w.findChild<QComboBox*>(QStringLiteral("TipoCausale"));
        const int i = filtro->findData(QString::fromLatin1(tipo));
        if (i < 0)
            return ::testing::AssertionFailure() << "no causale type " << tipo;
        filtro->setCurrentIndex(i);
    }
    return r;
}
