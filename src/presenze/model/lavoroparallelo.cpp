// A pool of the machine's cores taking chunks of employees from a shared counter.

#include "presenze/model/lavoroparallelo.h"

#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <atomic>

int TLavoroParallelo::fili(int fili) {
    if (fili > 0)
        return fili;
    bool ok = false;
    const int scelti = qEnvironmentVariableIntValue("PRESENZE_FILI", &ok);
    return ok && scelti > 0 ? scelti : std::max(1, QThread::idealThreadCount());
}

bool TLavoroParallelo::esegui(std::size_t n, int fili,
                              const std::function<bool(std::size_t, std::size_t)>& blocco) {
    std::atomic<std::size_t> prossimo{0};
    std::atomic<bool> fallito{false};
    const auto lavora = [&] {
        for (;;) {
            const std::size_t da = prossimo.fetch_add(kPerBlocco);
            if (da >= n || fallito.load(std::memory_order_relaxed))
                return;
            if (!blocco(da, std::min(n, da + kPerBlocco)))
                fallito = true;
        }
    };
    const std::size_t blocchi = (n + kPerBlocco - 1) / kPerBlocco;
    const int quanti =
        int(std::min<std::size_t>(std::size_t(TLavoroParallelo::fili(fili)), blocchi));
    if (quanti <= 1) {
        lavora();
    } else {
        QThreadPool pool;
        pool.setMaxThreadCount(quanti);
        for (int k = 0; k < quanti; ++k)
            pool.start(lavora);
        pool.waitForDone();
    }
    return !fallito;
}
