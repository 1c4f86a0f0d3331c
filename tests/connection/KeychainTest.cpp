/*
 * Checks that the built-in client identity imports as one certificate with a private key, and that
 * archives which cannot be imported yield an empty list.
 */
#include "connection/VNKKeychain.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(Keychain, ImportsTheBuiltInIdentity) {
    const QList<VNKKeychain::Identity> identities = VNKKeychain::sharedKeychain().certificates();
    ASSERT_EQ(identities.size(), 1);
    const VNKKeychain::Identity& identity = identities[0];
    EXPECT_FALSE(identity.key.isNull());
    EXPECT_EQ(identity.key.type(), QSsl::PrivateKey);
    EXPECT_EQ(identity.key.algorithm(), identity.certificate.publicKey().algorithm());
    EXPECT_EQ(identity.certificate.subjectInfo(QSslCertificate::CommonName),
              QStringList{"Orvix View client"});
    // The archive is kept as lowercase hexadecimal, two digits to a byte, so an empty text or an
    // odd number of digits fails the match.
    EXPECT_TRUE(QRegularExpression("^([0-9a-f]{2})+$").match(VNKKeychain::builtInIdentity).hasMatch());
}

TEST(Keychain, AnArchiveThatCannotBeImportedGivesNothing) {
    const QByteArray builtIn = VNKKeychain::builtInIdentity;
    // Only the first case passes a passphrase; the others differ in the archive text alone.
    const std::pair<const char*, VNKKeychain> cases[] = {
        {"wrong passphrase", VNKKeychain(builtIn, "quillfem")},
        {"cut short", VNKKeychain(builtIn.left(builtIn.size() / 2))},
        {"not hexadecimal", VNKKeychain("this is no archive")},
        {"empty", VNKKeychain("")},
    };
    for (const auto& [name, keychain] : cases)
        EXPECT_TRUE(keychain.certificates().isEmpty()) << name;
}

} // namespace
