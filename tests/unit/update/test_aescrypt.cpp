// The cipher of the encrypted fields: known values, round trips, refusals, wrong passphrases and
// the key sizes it takes.

#include "update/AEScrypt.h"
#include "JSON/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A test passphrase of the installation's shape (16 printable ASCII characters).
const QByteArray kPass = QByteArrayLiteral("Kq7#vR2m!Lp9xZ4w");

// The raw bytes of an encrypted field: 8 of salt, 16 of IV, then the cipher text, as long as the
// plain text in bytes.
QByteArray decoded(const QString& text) {
    return QByteArray::fromBase64(text.toLatin1());
}

// Gives the text of a TError, or an empty string when nothing was thrown; other exceptions pass
// through and fail the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const TError& e) {
        return e.text();
    }
    return {};
}

} // namespace

TEST(AEScrypt, Identity) {
    TAES aes(kPass);
    EXPECT_EQ(aes.GetID(), 31);
    EXPECT_EQ(aes.GetAlgorithm(), "AES");
    EXPECT_EQ(aes.GetMaxKeySize(), 256);
}

TEST(AEScrypt, KnownTextDecrypts) {
    // Salt 00..07, IV 00..0f, key SHA-256(salt + passphrase), AES-256-CFB8 of "ftpuser",
    // made with the openssl command-line tool.
    TAES aes(kPass);
    // The stream decodes to 31 bytes, 8 + 16 + 7, which pins the format against another
    // implementation and not just against this class.
    EXPECT_EQ(aes.DecryptString("AAECAwQFBgcAAQIDBAUGBwgJCgsMDQ4P3wjhOO0Ujg=="), "ftpuser");
}

TEST(AEScrypt, ShortValueRoundTripsWithSaltAndIv) {
    const QString enc = TAES(kPass).EncryptString("abc");
    // 8 + 16 + 3 bytes: CFB8 works byte by byte and adds no padding.
    EXPECT_EQ(decoded(enc).size(), 27);
    EXPECT_FALSE(enc.contains('\n'));
    EXPECT_EQ(TAES(kPass).DecryptString(enc), "abc");
}

TEST(AEScrypt, EveryEncryptionIsFresh) {
    TAES aes(kPass);
    const QString a = aes.EncryptString("password");
    const QString b = aes.EncryptString("password");
    EXPECT_NE(a, b);
    // The first 24 bytes are salt and IV, which must be drawn anew at each call; otherwise equal
    // passwords would give equal fields.
    EXPECT_NE(decoded(a).left(24), decoded(b).left(24));
    EXPECT_EQ(aes.DecryptString(a), "password");
    EXPECT_EQ(aes.DecryptString(b), "password");
}

TEST(AEScrypt, BlankAndEmptyTextsAreRefused) {
    TAES aes(kPass);
    for (const QString& text : {QString(), QString("   "), QString("\t \t")})
        EXPECT_EQ(errorOf([&] { aes.EncryptString(text); }),
                  "[AES] Encrypt error! Invalid plain text.")
            << text.toStdString();
    // Only texts made entirely of blanks are refused; a leading space belongs to the value and is
    // not trimmed.
    const QString enc = aes.EncryptString(" lead");
    EXPECT_EQ(decoded(enc).size(), 24 + 5);
    EXPECT_EQ(aes.DecryptString(enc), " lead");
}

TEST(AEScrypt, StreamsTooShortOrNotBase64AreRefused) {
    TAES aes(kPass);
    // One byte less than salt and IV need, the longest stream still too short.
    const QByteArray twentyThree(23, 'x');
    for (const QString& text :
         {QString(), QString::fromLatin1(twentyThree.toBase64()), QString("not*base64!")})
        EXPECT_EQ(errorOf([&] { aes.DecryptString(text); }), "[AES] Decrypt error! Invalid stream.")
            << text.toStdString();
    // Salt and IV alone are a valid stream holding the empty text.
    EXPECT_EQ(aes.DecryptString(QString::fromLatin1(QByteArray(24, 'x').toBase64())), "");
}

TEST(AEScrypt, WrongPassphraseGivesWrongTextOfRightLength) {
    // Fixed salt and IV make the garbled text below the same at every run.
    const QByteArray salt = QByteArray::fromHex("0001020304050607");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    QByteArray cipher;
    TAES(kPass).Encrypt_AES_256_CFB8("segreto-ftp", salt, cipher, iv);
    const QString enc = QString::fromLatin1(QByteArray(salt + iv + cipher).toBase64());
    ASSERT_EQ(TAES(kPass).DecryptString(enc), "segreto-ftp");
    // CFB8 carries no integrity check, so a wrong passphrase raises no error: the caller gets 11
    // characters of wrong text and has to notice by other means.
    const QString wrong = TAES(QByteArrayLiteral("0000000000000000")).DecryptString(enc);
    EXPECT_EQ(wrong.size(), 11);
    EXPECT_NE(wrong, "segreto-ftp");
}

TEST(AEScrypt, Cfb8ChangesOnlyTheByteThatChanged) {
    const QByteArray salt(8, '\x11');
    const QByteArray iv(16, '\x22');
    TAES aes(kPass);
    QByteArray c1;
    QByteArray c2;
    aes.Encrypt_AES_256_CFB8("abcdef", salt, c1, iv);
    // The byte that differs is the last one on purpose, since in CFB8 a change also alters the
    // cipher bytes after it.
    aes.Encrypt_AES_256_CFB8("abcdeX", salt, c2, iv);
    ASSERT_EQ(c1.size(), 6);
    EXPECT_EQ(c1.left(5), c2.left(5));
    EXPECT_NE(c1[5], c2[5]);
    EXPECT_EQ(aes.Decrypt_AES_256_CFB8(salt, iv, c1, 6), "abcdef");
}

TEST(AEScrypt, KeyIsSha256OfSaltThenPassphrase) {
    QByteArray key;
    // The order is salt first, then passphrase; swapping them would give another key and make
    // existing fields unreadable.
    TAES_Crypt::SecretKey(kPass, THashType::SHA256, key, QByteArray::fromHex("0001020304050607"));
    EXPECT_EQ(key.toHex(), "6f4a1565306196b2bab36a62cf86556a7878d5c68d70a6f510e346124a201390");
}

TEST(AEScrypt, InitAcceptsOnlyAesKeySizes) {
    TAES aes(kPass);
    // 32 bytes are enough for the largest size, so the size argument alone decides the outcome.
    const QByteArray key(32, 'k');
    const QByteArray iv(16, 'i');
    for (int size : {128, 192, 256})
        EXPECT_EQ(errorOf([&] { aes.Init(key, size, iv); }), "") << size;
    for (int size : {0, 64, 255, 512})
        EXPECT_EQ(errorOf([&] { aes.Init(key, size, iv); }), "AES: Invalid key size") << size;
}

TEST(AEScrypt, NonAsciiValuesTravelAsUtf8) {
    TAES aes(kPass);
    // The euro sign does not exist in Latin-1, so a conversion through it would lose the
    // character.
    EXPECT_EQ(aes.DecryptString(aes.EncryptString("pàssword€")), "pàssword€");
}
