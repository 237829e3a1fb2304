// The attendance window's undo list of copies of the month.

#pragma once

#include "presenze/model/statopresenze.h"

#include <QObject>
#include <functional>
#include <vector>

// The undo list: a bounded history of copies of the document with a cursor. A new entry
// after the cursor drops what lay beyond it (the redo history); a full list drops its
// oldest entry. `bol` and `eol` tell that the last step backwards or forwards found no
// further entry. Every change is announced (cambiata), so that undo and redo follow it.
class TListaCircolare : public QObject {
    Q_OBJECT
public:
    explicit TListaCircolare(int mkitems, QObject* parent = nullptr);

    bool isEmpty() const { return items.empty(); }
    int count() const { return int(items.size()); }
    int maxItems() const { return fmaxItems; }
    int itemIndex() const { return fitemIndex; }
    bool bol() const { return fbol; }
    bool eol() const { return feol; }
    // There is an entry before, or after, the cursor to step to.
    bool puoIndietro() const { return fitemIndex > 0; }
    bool puoAvanti() const { return fitemIndex >= 0 && fitemIndex < count() - 1; }
    // The entry at the cursor (a cheap copy); an empty one when the list is empty.
    TStatoPresenze corrente() const;
    // Entry `i`, oldest first.
    const TStatoPresenze& voce(int i) const { return items.at(std::size_t(i)); }

    void add(const TStatoPresenze& item);
    // Every entry replaced by `f` of it (a merge brings the history onto the server's month);
    // the cursor stays.
    void sostituisciTutti(const std::function<TStatoPresenze(const TStatoPresenze&)>& f);
    void next();
    void prior();
    void clear();

Q_SIGNALS:
    // Entries or the cursor changed.
    void cambiata();

private:
    void Delete(int Index);

    int fmaxItems;
    int fitemIndex = -1;
    int ftop = -1;
    bool fbol = true;
    bool feol = true;
    // Oldest first. Copies share nothing mutable with the live document.
    std::vector<TStatoPresenze> items;
};
