// The checks of reading a provider's reply that no provider's own test reaches: which inline pictures
// are decoded in place, which stand-ins are taken for them, the signatures of picture files and the
// error a reply carries.

#include "generation/Base64.h"
#include "generation/PictureSignature.h"
#include "generation/ProviderRefusal.h"
#include "generation/ProviderReply.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using namespace std::string_literals;

// The value the parsed reply holds for "image": a stand-in (a NUL, then an index) when the picture
// was decoded in place.
bool decodedInPlace(const ProviderReply& reply)
{
    const auto& value = reply.json()["image"];
    return value.is_string() && value.get<std::string>().starts_with('\0');
}

ProviderReply replyWith(const std::string& rawValue, bool dataAddress, const std::string& after = "")
{
    return ProviderReply(R"({"image":")" + rawValue + R"(")" + after + "}", { { "image", dataAddress } });
}

TEST(ProviderReply, OnlyCleanBase64BehindAPlainShortHeaderIsDecodedInPlace)
{
    const std::string picture = base64::encode("a picture's bytes");
    std::string slashes;
    for (const char c : base64::encode("\xff\xff\xff a picture's bytes"))
        slashes += c == '/' ? std::string(R"(\/)") : std::string(1, c);
    ASSERT_NE(slashes.find(R"(\/)"), std::string::npos);
    const struct {
        std::string raw;
        bool dataAddress;
        bool inPlace;
    } rows[] = {
        { picture, false, true }, { "data:image/png;base64," + picture, true, true },
        { "data:image/png;" + std::string(300, 'x') + ";base64," + picture, true, false }, // header too long
        { R"(data:image/png;\u0062ase64,)" + picture, true, false }, // an escape in the header
        { picture.substr(0, 8) + R"(\u0041AAA)" + picture.substr(8), false, false }, // an escape but "\/"
        { slashes, false, true }, // JSON's "\/" for "/"
    };
    for (const auto& row : rows) {
        const auto reply = replyWith(row.raw, row.dataAddress);
        ASSERT_FALSE(reply.json().is_discarded()) << row.raw;
        EXPECT_EQ(decodedInPlace(reply), row.inPlace) << row.raw;
    }
    // Spaces around the colon still lead to the member's value.
    const ProviderReply spaced(R"({"image" : ")" + picture + R"("})", { { "image", false } });
    EXPECT_TRUE(decodedInPlace(spaced));
    // A value shorter than its stand-in stays, and what follows it in the body is read as it was.
    const auto shortValue = replyWith("eA==", false, R"(,"next":"after the picture")");
    EXPECT_FALSE(decodedInPlace(shortValue));
    EXPECT_EQ(shortValue.json().value("next", ""), "after the picture");
}

TEST(ProviderReply, AStandInGivesItsPictureOnlyAsWhatItWasAndOnlyWhenWhole)
{
    const std::string bytes = "a picture's bytes";
    auto bare = replyWith(base64::encode(bytes), false);
    const std::string bareStandIn = bare.json()["image"].get<std::string>();
    EXPECT_FALSE(bare.takeDataAddress(bareStandIn, false)) << "bare base64 is no data address";
    EXPECT_FALSE(bare.takeBase64(bareStandIn + "x", false)) << "a stand-in with more after its index";
    EXPECT_FALSE(bare.takeBase64("A" + bareStandIn.substr(1), false)) << "a text without the NUL is no stand-in";
    EXPECT_EQ(bare.takeBase64(bareStandIn, false), bytes);

    auto address = replyWith("data:image/png;base64," + base64::encode(bytes), true);
    const std::string addressStandIn = address.json()["image"].get<std::string>();
    EXPECT_FALSE(address.takeBase64(addressStandIn, false)) << "a data address is no bare base64";
    const auto taken = address.takeDataAddress(addressStandIn, false);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->header, "data:image/png;base64");
    EXPECT_EQ(taken->bytes, bytes);

    EXPECT_FALSE(decodeDataAddress("image/png;base64," + base64::encode(bytes), false)) << "no \"data:\"";
}

TEST(PictureSignature, EachSignatureNamesItsTypeAndNothingLikeIt)
{
    const struct {
        std::string bytes;
        std::optional<std::string_view> type;
    } rows[] = {
        { "II*\0 a TIFF file"s, "image/tiff" },
        { "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp" },
        { "RIFF\x10\0\0\0WAVEfmt "s, std::nullopt },
        { "\0\0\0\x18"
          "ftypheic\0\0\0\0"s,
            "image/heic" },
        { "\0\0\0\x18"
          "moovheic\0\0\0\0"s,
            std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ(pictureMediaType(row.bytes), row.type) << row.bytes;
}

TEST(ProviderRefusal, TheReplysErrorIsQuotedAsItCameOrIsNone)
{
    using Json = nlohmann::json;
    EXPECT_FALSE(errorInReply(Json::parse(R"({"error":null,"data":[]})")));
    const auto declined = [](std::string quoted) {
        return ImageGenerationError { ImageGenerationError::Kind::declined, std::move(quoted) };
    };
    EXPECT_EQ(errorInReply(Json::parse(R"({"error":"not allowed"})")), declined(R"("not allowed")"));
    EXPECT_EQ(errorInReply(Json::parse(R"({"error":{"code":"quota"}})")), declined(R"("quota")"));
    EXPECT_EQ(errorInReply(Json::parse(R"({"error":{"code":429}})")), declined(R"("429")"));
    EXPECT_EQ(
        errorInReply(Json::parse(R"({"error":{"code":null,"kind":1}})")), declined(R"("{\"code\":null,\"kind\":1}")"));
}

} // namespace
} // namespace tl
