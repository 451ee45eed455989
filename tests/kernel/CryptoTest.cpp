/*
 * Tests the hash, signature check and signing-key code together: StrongHash is checked against a
 * known digest, both in one call and fed in pieces, and its hex parsing is checked. A PublisherKey
 * is built from a SigningKey's public hex and must accept only that signer's signature of the
 * exact bytes. A SigningKey read back from its secret hex must sign identically, and damaged or
 * shortened key texts must be refused.
 */
#include <gtest/gtest.h>

#include "kernel/PublisherKey.h"
#include "kernel/SigningKey.h"
#include "kernel/StrongHash.h"

TEST(StrongHash, KnownAnswerAndPieces) {
    // SHA-256 of "abc" (FIPS 180-2's first example).
    const std::string expected = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(StrongHash::toHex(StrongHash::of("abc")), expected);
    StrongHash pieces;
    pieces.update("a", 1);
    pieces.update("bc", 2);
    // Feeding "a" and then "bc" must give the same digest as hashing "abc" in one call, so
    // splitting the input does not change the result.
    EXPECT_EQ(StrongHash::toHex(pieces.finish()), expected);

    StrongHash::Digest digest;
    EXPECT_TRUE(StrongHash::fromHex(expected, digest));
    EXPECT_EQ(digest, StrongHash::of("abc"));
    // The bad strings are 63 characters, 65 characters, 64 characters starting with a blank, and
    // 64 characters ending in 'g'. fromHex therefore takes exactly 64 hex digits, with nothing
    // trimmed.
    for (const std::string& bad : {expected.substr(1), expected + "0", " " + expected.substr(1),
                                   expected.substr(0, 63) + "g"}) {
        EXPECT_FALSE(StrongHash::fromHex(bad, digest)) << bad;
    }
}

TEST(PublisherKey, AcceptsOnlyItsOwnSignatureOfTheExactBytes) {
    const SigningKey signer = SigningKey::generate();
    const SigningKey stranger = SigningKey::generate();
    std::optional<PublisherKey> key = PublisherKey::fromHex(signer.publicHex());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->hex(), signer.publicHex());
    const std::string list = "<files serial=\"3\"/>";
    const std::string signature = signer.sign(list);
    // The fixed hex length makes the refused "truncated" (126 characters) and "not hex" (128 'z')
    // cases below differ from a real signature in a controlled way.
    ASSERT_EQ(signature.size(), PublisherKey::kSignatureHexSize);

    EXPECT_TRUE(key->verify(list, signature));
    // A trailing CR LF after the signature is still accepted, while a leading blank (below) is
    // refused.
    EXPECT_TRUE(key->verify(list, signature + "\r\n"));
    const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> refused = {
        {"other bytes", {list + " ", signature}},
        {"other key", {list, stranger.sign(list)}},
        {"empty signature", {list, ""}},
        {"truncated", {list, signature.substr(0, 126)}},
        {"leading blank", {list, " " + signature}},
        {"not hex", {list, std::string(128, 'z')}},
    };
    // Each refused case changes one thing from the good pair: a space added to the signed bytes,
    // another signer, or an empty, cut, blank-prefixed or non-hex signature.
    for (const auto& [name, c] : refused) EXPECT_FALSE(key->verify(c.first, c.second)) << name;
}

TEST(SigningKey, ReadsBackWhatItWritesAndRefusesDamagedKeys) {
    const SigningKey key = SigningKey::generate();
    std::optional<SigningKey> read = SigningKey::fromHex(key.secretHex());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->publicHex(), key.publicHex());
    // The read-back key and the original give the same signature text for "x", so the test needs
    // signing to be repeatable for one key and message.
    EXPECT_EQ(read->sign("x"), key.sign("x"));

    std::string damaged = key.secretHex();
    damaged.back() = damaged.back() == '0' ? '1' : '0';  // the public half no longer matches
    EXPECT_FALSE(SigningKey::fromHex(damaged));
    // Dropping the first two hex characters, one byte, must also fail.
    EXPECT_FALSE(SigningKey::fromHex(key.secretHex().substr(2)));
    // A public hex that is one character short, and so of odd length, is refused.
    EXPECT_FALSE(PublisherKey::fromHex(key.publicHex().substr(1)));
}
