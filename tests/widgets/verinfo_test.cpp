// The program's version block: its version and keys, its translations, the target systems and
// blocks it cannot read.

#include "app/VerInfo.h"
#include "printers.h"
#include "JSON/errors.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(VerInfo, TheProgramsBlockHoldsTheProjectsVersionAndKeys) {
    // Reads the block of the running test executable itself, so the values expected below must be
    // built into this program too.
    const TVerInfoRes info(QCoreApplication::applicationFilePath());
    // The four parts of CMake's project version.
    EXPECT_EQ(info.GetFileVersion(), PRESENZE_VERSIONE);
    EXPECT_EQ(info.GetUserDefKeyString("ProductName"), "KRV58 4100 Presenze");
    EXPECT_EQ(info.GetUserDefKeyString("Web site"), "www.quorvenda.example");
    EXPECT_EQ(info.GetUserDefKeyString("FileVersion"), PRESENZE_VERSIONE);
    // A key that is not there gives an empty string, not an error; the next line shows that upper
    // and lower case count as different keys.
    EXPECT_EQ(info.GetUserDefKeyString("NonEsiste"), "");
    EXPECT_EQ(info.GetUserDefKeyString("productname"), "");
    // Just non-empty, since the value depends on how the executable was built; the exact texts are
    // checked against the table further down.
    EXPECT_FALSE(info.GetFileOS().isEmpty());
}

TEST(VerInfo, StringsAreThoseOfTheFirstTranslation) {
    TBloccoVersione b;
    b.traduzioni = {{0x0410, 0x04E4}, {0x0409, 0x04B0}};
    // The path's middle part is language and code page, four hex digits each: 0x0410 and 0x04E4
    // give 041004E4.
    b.stringhe.insert("\\StringFileInfo\\041004E4\\ProductName", "Presenze");
    b.stringhe.insert("\\StringFileInfo\\040904B0\\ProductName", "Attendance");
    // Present in the second translation alone, to show that a key missing from the first is not
    // looked up in the others.
    b.stringhe.insert("\\StringFileInfo\\040904B0\\Telefax", "+1 555");
    b.parteFissa = TBloccoVersione::creaParteFissa(1, 2, 3, 4, 0x40004);
    const TVerInfoRes info("presenze.exe", &b);
    EXPECT_EQ(info.GetUserDefKeyString("ProductName"), "Presenze");
    EXPECT_EQ(info.GetUserDefKeyString("Telefax"), "");
    EXPECT_EQ(info.GetFileVersion(), "1.2.3.4");
    EXPECT_EQ(info.GetFileOS(), "Designed for Win32 API, running on Windows/NT");
    // Each part is 16 bits.
    b.parteFissa = TBloccoVersione::creaParteFissa(65535, 0, 65535, 7, 4);
    // 65535 is the most a 16-bit part can hold; beside 0 and 7 it would show a sign error or a
    // part spilling into its neighbour.
    EXPECT_EQ(TVerInfoRes("presenze.exe", &b).GetFileVersion(), "65535.0.65535.7");
}

TEST(VerInfo, TargetSystemTable) {
    // Combined codes add a system in the high half to an environment in the low one: 0x10004 is
    // 0x10000 plus 0x4. The sum must be listed itself: 0x40001 is unknown although 0x40000 and 0x1
    // are both known.
    const std::pair<quint32, const char*> casi[] = {
        {0x1, "Designed for 16-bit Windows"},
        {0x2, "Designed for 16-bit PM"},
        {0x3, "Designed for 32-bit PM"},
        {0x4, "Designed for 32-bit Windows"},
        {0x10000, "Designed for MS-DOS"},
        {0x10001, "Designed for 16-bit Windows, running on MS-DOS"},
        {0x10004, "Designed for Win32 API, running on MS-DOS"},
        {0x20000, "Designed for 16-bit OS/2"},
        {0x20002, "Designed for 16-bit PM, running on 16-bit OS/2"},
        {0x30000, "Designed for 32-bit OS/2"},
        {0x30003, "Designed for 32-bit PM, running on 32-bit OS/2"},
        {0x40000, "Designed for Windows NT"},
        {0x40004, "Designed for Win32 API, running on Windows/NT"},
        {0x0, "Unknown"},
        {0x40001, "Unknown"},
        {0xFFFFFFFF, "Unknown"},
    };
    // Hex output lets a failure name the code as the table writes it, 10004 rather than 65540.
    for (const auto& [codice, testo] : casi)
        EXPECT_EQ(TVerInfoRes::testoFileOS(codice), testo) << std::hex << codice;
}

TEST(VerInfo, ABlockItCannotUseRaises) {
    // The sound block from which each variant below is copied with one thing spoiled, so the
    // message can come from that change alone.
    TBloccoVersione buono;
    buono.traduzioni = {{0x0410, 0x04B0}};
    buono.parteFissa = TBloccoVersione::creaParteFissa(1, 0, 0, 0, 0);
    TBloccoVersione illeggibile = buono;
    illeggibile.leggibile = false;
    TBloccoVersione senzaLingua = buono;
    senzaLingua.traduzioni.clear();
    TBloccoVersione corto = buono;
    // One byte short: a truncated fixed part must be refused with the same message as an empty
    // one.
    corto.parteFissa.chop(1);
    TBloccoVersione senzaFissa = buono;
    senzaFissa.parteFissa.clear();
    const std::pair<const TBloccoVersione*, const char*> casi[] = {
        {nullptr, "No Version Info Available."}, {&illeggibile, "Cannot obtain version info."},
        {&senzaLingua, "No language info."},     {&corto, "No fixed file info"},
        {&senzaFissa, "No fixed file info"},
    };
    for (const auto& [blocco, messaggio] : casi) {
        try {
            // The constructor has to throw by itself; no getter is called.
            TVerInfoRes info("presenze", blocco);
            // Without this line a constructor that returned normally would let the case pass
            // unnoticed. It does not stop the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << messaggio;
        } catch (const TError& e) {
            EXPECT_EQ(e.text(), messaggio);
        }
    }
    // The unspoiled block is accepted, even with a target system of 0, which reads as "Unknown"
    // and is no error.
    EXPECT_NO_THROW(TVerInfoRes("presenze", &buono));
}

} // namespace
