// The merge of one employee from three copies, for the save that meets a colleague's work.

#pragma once

#include "JSON/jsonconst.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One employee merged value by value from three copies: the base (as this clerk loaded him),
// this clerk's and the server's. A value is one causale's hours on one day and cost centre
// (a split), the members of one causale other than its days, one day of the plan, or any
// other member of the employee. A value changed on one side only is taken from that side; one
// changed on both sides to different values is a conflict.

// Two JSON values are the same: numbers by value, object members in any order.
bool stessoJson(const TJson& a, const TJson& b);

// Which value of an employee.
struct TChiaveValore {
    enum class Tipo : unsigned char {
        Membro,  // a member of the employee ("comunicazioni", ...), or "cau"/"hlv" as a whole
        Piano,   // the plan's entry of `giorno`
        Causale, // the members of causale `causale` other than its days
        Ore      // the split on cost centre `cdc` of causale `causale` on `giorno`
    };
    Tipo tipo = Tipo::Membro;
    std::string membro;
    long long causale = 0;
    int giorno = 0;
    long long cdc = 0;

    auto operator<=>(const TChiaveValore&) const = default;
};

// One value both sides changed, differently. Pointers into the copies the merge keeps; null:
// the value is not there (a split of 0 hours counts as absent).
struct TConflittoValore {
    TChiaveValore chiave;
    const TJson* base = nullptr;
    const TJson* mio = nullptr;
    const TJson* server = nullptr;
};

class TFusioneDipendente {
public:
    // Without a base every value that differs between the two sides is a conflict.
    TFusioneDipendente(std::optional<TJson> base, TJson mio, TJson server);
    TFusioneDipendente(TFusioneDipendente&&) noexcept = default;
    TFusioneDipendente& operator=(TFusioneDipendente&&) noexcept = default;
    TFusioneDipendente(const TFusioneDipendente&) = delete;
    TFusioneDipendente& operator=(const TFusioneDipendente&) = delete;

    const std::vector<TConflittoValore>& conflitti() const { return FConflitti; }
    // This side changed something the server's copy does not hold.
    bool cambiaIlServer() const { return FCambiaServer; }
    // The merge takes something the server changed: a value only it changed, or a conflict
    // `i` decided for it (`tieniMio(i)` false).
    bool prendeDalServer(const std::function<bool(std::size_t)>& tieniMio) const;
    const TJson& mio() const { return FMio; }
    const TJson& server() const { return FServer; }
    const std::optional<TJson>& base() const { return FBase; }

    // The merged employee: the server's copy with every value only this side changed, and of
    // each conflict `i` this side's value when `tieniMio(i)`. Hours kept on a causale keep the
    // causale, whichever side removed it. None when that is the server's copy as it is.
    std::optional<TJson> fuso(const std::function<bool(std::size_t)>& tieniMio) const;

private:
    struct TScelta {
        TChiaveValore chiave;
        const TJson* mio;      // this side's value
        std::size_t conflitto; // SIZE_MAX: not a conflict, this side's value is taken
    };

    std::optional<TJson> FBase;
    TJson FMio;
    TJson FServer;
    std::vector<TConflittoValore> FConflitti;
    // The values where the result may differ from the server's copy.
    std::vector<TScelta> FScelte;
    bool FCambiaServer = false;
    bool FSoloServer = false;
};
