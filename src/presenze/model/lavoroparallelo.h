// Work on every employee of a month spread over the machine's cores in chunks of employees,
// each result written in its own place, so that it is the same whatever the threads.

#pragma once

#include <cstddef>
#include <functional>

class TLavoroParallelo {
public:
    // Employees a thread takes at a time.
    static constexpr std::size_t kPerBlocco = 64;

    // The threads the work runs on: `fili` when above 0, else PRESENZE_FILI when set above
    // 0, else the machine's cores.
    static int fili(int fili = 0);

    // Runs `blocco(da, a)` over [0, n) in chunks of kPerBlocco on fili(`fili`) threads: the
    // calling one and tasks of Qt's shared pool (the calling one alone when one is enough),
    // and returns once all are done; false, and the chunks not yet begun skipped, once a
    // call returns false.
    static bool esegui(std::size_t n, int fili,
                       const std::function<bool(std::size_t da, std::size_t a)>& blocco);
};
