// The undo list's entries added at the cursor (the redo history and the oldest entry dropped),
// the cursor's steps, and every entry replaced after a merge.

#include "presenze/model/ListaCircolareU.h"

#include <algorithm>

// Keeps the copies in a vector with fitemIndex as the cursor: add writes just after it, prior and
// next only move it. An empty list has the cursor at -1 and both end flags set. cambiata is
// emitted last in a change, when cursor, flags and entries agree again.
TListaCircolare::TListaCircolare(int mkitems, QObject* parent)
    : QObject(parent), fmaxItems(std::max(1, mkitems)) {
    clear();
}

TStatoPresenze TListaCircolare::corrente() const {
    return items.empty() ? TStatoPresenze() : items[std::size_t(fitemIndex)];
}

void TListaCircolare::sostituisciTutti(
    const std::function<TStatoPresenze(const TStatoPresenze&)>& f) {
    for (TStatoPresenze& item : items)
        item = f(item);
    Q_EMIT cambiata();
}

void TListaCircolare::add(const TStatoPresenze& item) {
    if (items.empty() || fitemIndex < fmaxItems - 1) {
        // With 5 entries and the cursor at 2, i is 3: the resize leaves 4 entries, the last is
        // overwritten and the old entry 4 is gone.
        const int i = std::max(fitemIndex + 1, 0);
        items.resize(std::size_t(i) + 1);
        items[std::size_t(i)] = item;
        fitemIndex = count() - 1;
        ftop = fitemIndex;
    } else {
        // The cursor is on the last slot of a full list, so there is no redo history to cut.
        // Delete leaves the cursor alone.
        Delete(0);
        items.push_back(item);
        ftop = fmaxItems - 1;
        fitemIndex = ftop;
    }
    feol = false;
    fbol = false;
    Q_EMIT cambiata();
}

void TListaCircolare::prior() {
    if (items.empty())
        return;
    if (fitemIndex != 0) {
        --fitemIndex;
        fbol = false;
    } else {
        // Set by a step tried at the first entry, not by arriving there.
        fbol = true;
    }
    feol = false;
    Q_EMIT cambiata();
}

void TListaCircolare::next() {
    if (items.empty())
        return;
    if (fitemIndex == count() - 1) {
        feol = true;
    } else {
        ++fitemIndex;
        feol = false;
    }
    fbol = false;
    Q_EMIT cambiata();
}

void TListaCircolare::clear() {
    fitemIndex = -1;
    ftop = -1;
    fbol = true;
    feol = true;
    while (!items.empty())
        items.pop_back();
    Q_EMIT cambiata();
}

void TListaCircolare::Delete(int Index) {
    if (Index < 0 || Index >= count())
        return;
    items.erase(items.begin() + Index);
}
