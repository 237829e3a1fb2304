// Threads of Qt's shared pool taking chunks of employees from a shared counter.

#include "presenze/model/lavoroparallelo.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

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
        return !fallito;
    }
    // Qt's shared pool keeps its threads between calls. The calling thread takes chunks too,
    // then withdraws the tasks no thread began (so that a call from a thread of that pool
    // never waits on itself) and waits for the others.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore finiti;
    std::vector<std::unique_ptr<QRunnable>> compiti;
    for (int k = 1; k < quanti; ++k) {
        compiti.emplace_back(QRunnable::create([&] {
            lavora();
            finiti.release();
        }));
        compiti.back()->setAutoDelete(false);
        pool->start(compiti.back().get());
    }
    lavora();
    int attesi = 0;
    for (const std::unique_ptr<QRunnable>& c : compiti)
        attesi += pool->tryTake(c.get()) ? 0 : 1;
    finiti.acquire(attesi);
    return !fallito;
}
