// The fixed part of a version block made and read (file version, target system), and the
// strings of its first translation.

#include "app/VerInfo.h"

#include "JSON/errors.h"

#include <QtEndian>

namespace {

// Writes and reads the fixed part of a version block, thirteen 32-bit little-endian words, and
// looks up its strings. creaParteFissa builds the bytes; the TVerInfoRes constructor refuses an
// incomplete block with a TError, so its getters can read without checking again. They go back to
// the block through FBlocco, which must therefore outlive the reader.
constexpr int kDimensioneParteFissa = 52;
constexpr quint32 kFirma = 0xFEEF04BD;
// Positions of the fixed part's double words.
enum { kVersioneAlta = 2, kVersioneBassa = 3, kFileOS = 8 };

} // namespace

QByteArray TBloccoVersione::creaParteFissa(quint16 major, quint16 minor, quint16 release,
                                           quint16 build, quint32 fileOS) {
    const quint32 alta = quint32(major) << 16 | minor;
    const quint32 bassa = quint32(release) << 16 | build;
    // Application (type 1); no flags, no date.
    const quint32 parole[13] = {kFirma, 0x00010000, alta, bassa, alta, bassa, 0x3F,
                                0,      fileOS,     1,    0,     0,    0};
    QByteArray out(kDimensioneParteFissa, '\0');
    // Thirteen words of 4 bytes fill the 52 exactly, in the same byte order on any host.
    for (int i = 0; i < 13; ++i)
        qToLittleEndian(parole[i], out.data() + 4 * i);
    return out;
}

TVerInfoRes::TVerInfoRes(const QString& AFileName, const TBloccoVersione* blocco)
    : FFileName(AFileName), FBlocco(blocco) {
    // The null check must come first, as the following ones read through the pointer.
    if (blocco == nullptr)
        throw TError(QStringLiteral("No Version Info Available."));
    if (!blocco->leggibile)
        throw TError(QStringLiteral("Cannot obtain version info."));
    if (blocco->traduzioni.isEmpty())
        throw TError(QStringLiteral("No language info."));
    // Makes dword valid for the positions used here: the highest, 8, ends at byte 36.
    if (blocco->parteFissa.size() < kDimensioneParteFissa)
        throw TError(QStringLiteral("No fixed file info"));
    FTraduzione = blocco->traduzioni.first();
}

QString TVerInfoRes::GetUserDefKeyString(const QString& AKey) const {
    // Both numbers become four hex digits, zero-padded and in upper case: 0x0410 and 0x04B0 give
    // "041004B0". The path must match the key in stringhe exactly.
    const QString traduzione = QStringLiteral("%1%2")
                                   .arg(FTraduzione.first, 4, 16, QLatin1Char('0'))
                                   .arg(FTraduzione.second, 4, 16, QLatin1Char('0'))
                                   .toUpper();
    const QString percorso =
        QStringLiteral("\\StringFileInfo\\") + traduzione + QLatin1Char('\\') + AKey;
    return FBlocco->stringhe.value(percorso);
}

quint32 TVerInfoRes::dword(int indice) const {
    return qFromLittleEndian<quint32>(FBlocco->parteFissa.constData() + 4 * indice);
}

QString TVerInfoRes::GetFileVersion() const {
    // Undoes the packing of creaParteFissa: 0x00020005 gives 2 from the upper half and 5 from the
    // lower.
    const quint32 alta = dword(kVersioneAlta);
    const quint32 bassa = dword(kVersioneBassa);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(alta >> 16)
        .arg(alta & 0xFFFF)
        .arg(bassa >> 16)
        .arg(bassa & 0xFFFF);
}

QString TVerInfoRes::GetFileOS() const {
    return testoFileOS(dword(kFileOS));
}

QString TVerInfoRes::testoFileOS(quint32 codice) {
    // The whole code is compared, not its halves, so an unlisted combination such as 0x10002 gives
    // "Unknown".
    switch (codice) {
    case 0x1:
        return QStringLiteral("Designed for 16-bit Windows");
    case 0x2:
        return QStringLiteral("Designed for 16-bit PM");
    case 0x3:
        return QStringLiteral("Designed for 32-bit PM");
    case 0x4:
        return QStringLiteral("Designed for 32-bit Windows");
    case 0x10000:
        return QStringLiteral("Designed for MS-DOS");
    case 0x10001:
        return QStringLiteral("Designed for 16-bit Windows, running on MS-DOS");
    case 0x10004:
        return QStringLiteral("Designed for Win32 API, running on MS-DOS");
    case 0x20000:
        return QStringLiteral("Designed for 16-bit OS/2");
    case 0x20002:
        return QStringLiteral("Designed for 16-bit PM, running on 16-bit OS/2");
    case 0x30000:
        return QStringLiteral("Designed for 32-bit OS/2");
    case 0x30003:
        return QStringLiteral("Designed for 32-bit PM, running on 32-bit OS/2");
    case 0x40000:
        return QStringLiteral("Designed for Windows NT");
    case 0x40004:
        return QStringLiteral("Designed for Win32 API, running on Windows/NT");
    default:
        return QStringLiteral("Unknown");
    }
}
