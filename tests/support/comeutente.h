// A piece of a test run without root's power over file permissions, so that the tests of
// unwritable folders hold when the suite runs as root.

#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <initializer_list>
#include <thread>

// Runs `f` on a thread of its own that lacks the capabilities by which root passes over the
// permissions of files and folders, so that a folder without write permission refuses root
// as it refuses a clerk; for any other user it is a thread like another. Returns when `f`
// has returned; false, with `f` not run, when the capabilities could not be dropped.
// Capabilities belong to the thread: the rest of the process keeps its own.
template <class F> bool comeUtenteComune(F&& f) {
    bool eseguito = false;
    std::thread t([&] {
        __user_cap_header_struct testa{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct dati[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &testa, dati) != 0)
            return;
        for (const unsigned c :
             {unsigned(CAP_DAC_OVERRIDE), unsigned(CAP_DAC_READ_SEARCH), unsigned(CAP_FOWNER)}) {
            __user_cap_data_struct& d = dati[std::size_t(c / 32)];
            d.effective &= ~(1u << (c % 32));
            d.permitted &= ~(1u << (c % 32));
            d.inheritable &= ~(1u << (c % 32));
        }
        if (::syscall(SYS_capset, &testa, dati) != 0)
            return;
        eseguito = true;
        f();
    });
    t.join();
    return eseguito;
}
