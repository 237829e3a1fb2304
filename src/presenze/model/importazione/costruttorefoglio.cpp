// A sheet laid out from its cells: sorted by row and column, merges covering the cells under
// them, hidden rows kept for the rows that hold a cell.

#include "presenze/model/importazione/costruttorefoglio.h"

#include <algorithm>

// The counter belongs to the caller and is shared by reference, so sheets built on the same one
// add to a single total. Exactly kMaxCelle still passes; the next one throws.
void TCostruttoreFoglio::conta(qint64 n) {
    FConteggio.poste += n;
    if (FConteggio.poste > foglio::kMaxCelle)
        throw TTroppeCelle();
}

void TCostruttoreFoglio::poni(int riga, int colonna, TCellaFoglio cella) {
    if (riga < 0 || colonna < 0 || riga >= kRighe || colonna >= kColonne)
        throw TFoglioDanneggiato(QStringLiteral("una cella è fuori dai limiti di un foglio"));
    // Skipped before counting, so blanks use none of the bound, and a blank placed later does not
    // erase a cell already there.
    if (cella.tipo == TCellaFoglio::TTipo::Vuota)
        return;
    conta();
    FCelle.push_back({riga, colonna, std::move(cella)});
}

void TCostruttoreFoglio::nascondi(int riga) {
    if (riga < 0 || riga >= kRighe)
        return;
    // Only a repeat of the row just added is dropped here: 4, 4, 7, 4 is kept and counted as 4, 7,
    // 4, and foglio() removes the other duplicate.
    if (FNascoste.empty() || FNascoste.back() != riga) {
        conta();
        FNascoste.push_back(riga);
    }
}

void TCostruttoreFoglio::unisci(int riga, int colonna, int ultimaRiga, int ultimaColonna) {
    if (riga < 0 || colonna < 0 || ultimaRiga < riga || ultimaColonna < colonna ||
        ultimaRiga >= kRighe || ultimaColonna >= kColonne)
        throw TFoglioDanneggiato(
            QStringLiteral("un'unione di celle è fuori dai limiti di un foglio"));
    if (ultimaRiga == riga && ultimaColonna == colonna)
        return;
    conta();
    FUnioni.push_back({riga, colonna, ultimaRiga, ultimaColonna});
}

TFoglio TCostruttoreFoglio::foglio(const QString& formato, const QString& nome) {
    // Most files list their cells in order already.
    const auto prima = [](const TPosta& a, const TPosta& b) {
        return a.riga != b.riga ? a.riga < b.riga : a.colonna < b.colonna;
    };
    // The sort must be stable: cells at the same position stay in the order they were placed, so
    // the last one overwrites the others below.
    if (!std::is_sorted(FCelle.begin(), FCelle.end(), prima))
        std::stable_sort(FCelle.begin(), FCelle.end(), prima);
    qint64 totale = 0;
    int colonne = 0;
    for (std::size_t i = 0; i < FCelle.size(); ++i) {
        const TPosta& c = FCelle[i];
        colonne = std::max(colonne, c.colonna + 1);
        // A row's width is added once, at its last cell: cells in columns 0 and 4 make 5. This
        // lets the bound be checked before any row is allocated.
        if (i + 1 == FCelle.size() || FCelle[i + 1].riga != c.riga)
            totale += c.colonna + 1;
    }
    if (totale > foglio::kMaxCelle - FConteggio.disposte)
        throw TTroppeCelle();

    TFoglio out;
    out.formato = formato;
    out.nome = nome;
    if (!FCelle.empty())
        out.righe.resize(std::size_t(FCelle.back().riga) + 1);
    for (TPosta& c : FCelle) {
        TRigaFoglio& riga = out.righe[std::size_t(c.riga)];
        if (riga.size() <= std::size_t(c.colonna))
            riga.resize(std::size_t(c.colonna) + 1);
        riga[std::size_t(c.colonna)] = std::move(c.cella);
    }
    FCelle.clear();

    // A merge covers its cells up to the last row and column that hold one: further cells
    // say nothing.
    const int righe = int(out.righe.size());
    for (const TUnione& u : FUnioni) {
        if (u.riga >= righe)
            continue;
        TRigaFoglio& prima = out.righe[std::size_t(u.riga)];
        // Without a value in its top left cell a merge is ignored, and the cells under it keep
        // their own content.
        if (std::size_t(u.colonna) >= prima.size() ||
            prima[std::size_t(u.colonna)].tipo == TCellaFoglio::TTipo::Vuota)
            continue;
        TCellaFoglio& origine = prima[std::size_t(u.colonna)];
        if (origine.tipo == TCellaFoglio::TTipo::Coperta)
            continue;
        origine.unita = true;
        TCellaFoglio coperta;
        coperta.tipo = TCellaFoglio::TTipo::Coperta;
        coperta.testo = foglio::testoMostrato(origine);
        // A merge down to row 1048575 in a sheet of 10 rows stops at row 9, so whole-column merges
        // do not create rows.
        const int ultimaRiga = std::min(u.ultimaRiga, righe - 1);
        const int ultimaColonna = std::min(u.ultimaColonna, colonne - 1);
        // Counted before filling, so overlapping merges cannot repeat the work without limit: 3
        // rows by 2 columns add 6, the origin included.
        conta(qint64(ultimaRiga - u.riga + 1) * qint64(ultimaColonna - u.colonna + 1));
        for (int r = u.riga; r <= ultimaRiga; ++r) {
            TRigaFoglio& riga = out.righe[std::size_t(r)];
            // Growing the first row can move its cells and leave `origine` dangling; `coperta`
            // already holds the text needed.
            if (riga.size() <= std::size_t(ultimaColonna))
                riga.resize(std::size_t(ultimaColonna) + 1);
            for (int c = u.colonna; c <= ultimaColonna; ++c) {
                if (r != u.riga || c != u.colonna)
                    riga[std::size_t(c)] = coperta;
            }
        }
    }
    for (TRigaFoglio& riga : out.righe) {
        while (!riga.empty() && riga.back().tipo == TCellaFoglio::TTipo::Vuota)
            riga.pop_back();
        FConteggio.disposte += qint64(riga.size());
    }
    // Checked again because merges can widen rows beyond the earlier total.
    if (FConteggio.disposte > foglio::kMaxCelle)
        throw TTroppeCelle();
    while (!out.righe.empty() && out.righe.back().empty())
        out.righe.pop_back();
    // TFoglio::isNascosta does a binary search, so the rows must be in ascending order.
    std::sort(FNascoste.begin(), FNascoste.end());
    FNascoste.erase(std::unique(FNascoste.begin(), FNascoste.end()), FNascoste.end());
    for (const int r : FNascoste) {
        if (r < int(out.righe.size()) && !out.righe[std::size_t(r)].empty())
            out.righeNascoste.push_back(r);
    }
    return out;
}
