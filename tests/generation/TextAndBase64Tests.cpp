/*
 * Tests the low-level helpers the generation code relies on. These are base64 round trips with the
 * strict, lenient and image decoders, and Unicode trimming, cutting by character and UTF-8
 * validation. They also cover decoding named picture members of a ProviderReply in place, and the
 * exact bytes of a MultipartForm. Most tests loop over a table and stream the input into each
 * failure message.
 */
#include "generation/Base64.h"
#include "generation/MultipartForm.h"
#include "generation/ProviderReply.h"
#include "generation/Text.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

using namespace std::string_literals;

TEST(Base64, EncodesAndDecodesEveryByte)
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    // Lengths 0 to 6 cover every remainder modulo 3 twice, so each padding case is round-tripped,
    // using bytes near the top of the range.
    for (std::size_t length = 0; length < 7; ++length) {
        const auto piece = bytes.substr(250 - length, length);
        EXPECT_EQ(base64::decode(base64::encode(piece)), piece) << length;
    }
    EXPECT_EQ(base64::decode(base64::encode(bytes)), bytes);
    EXPECT_EQ(base64::encode("first"), "Zmlyc3Q=");
}

TEST(Base64, StrictAndLenientDecoding)
{
    // Strict decode rejects whitespace and any missing or misplaced padding. decodeIgnoringUnknown
    // skips CR, LF, spaces and '!' but still rejects bad padding, so "!!!" reads as an empty
    // string.
    const struct {
        std::string text;
        std::optional<std::string> strict;
        std::optional<std::string> lenient;
    } cases[] = {
        { "eA==", "x"s, "x"s },
        { "eA\r\n==", std::nullopt, "x"s },
        { " eHk= ", std::nullopt, "xy"s },
        { "eA", std::nullopt, std::nullopt },
        { "e===", std::nullopt, std::nullopt },
        { "eA==eA==", std::nullopt, std::nullopt },
        { "!!!", std::nullopt, ""s },
        { "", ""s, ""s },
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(base64::decode(entry.text), entry.strict) << entry.text;
        EXPECT_EQ(base64::decodeIgnoringUnknown(entry.text), entry.lenient) << entry.text;
    }
    // An image source that decodes to nothing is no image.
    EXPECT_FALSE(base64::decodeImage("", false));
    // Newlines alone are skipped, leave nothing, and so give no image either.
    EXPECT_FALSE(base64::decodeImage("\n\n", true));
    EXPECT_EQ(base64::decodeImage("eA==", false), "x");
}

TEST(Text, TrimsUnicodeSpaceAndCutsByCharacter)
{
    EXPECT_EQ(text::trimmed(" \t\n model \r\n"), "model");
    EXPECT_EQ(text::trimmed("\xc2\xa0model\xe2\x80\xa8"), "model"); // no-break space, line separator
    EXPECT_EQ(text::trimmed("   "), "");
    EXPECT_EQ(text::prefixCharacters("abc", 5), "abc");
    // The eight bytes after ab count as one character, so a limit of 3 ends before cd rather than
    // splitting them.
    EXPECT_EQ(text::prefixCharacters("ab\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"
                                     "cd",
                  3),
        "ab\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");
    EXPECT_TRUE(isValidUtf8("plain é"));
    EXPECT_FALSE(isValidUtf8("\xc3\x28"s));
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"s)) << "a surrogate";
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"s)) << "an overlong slash";
}

// Pictures decoded where they lie in the body read as the parsed text would, and nothing else
// in the reply changes.
TEST(ProviderReply, ReadsAsTheParsedReplyWould)
{
    const std::string encoded = base64::encode("a picture's bytes, long enough");
    const std::string slashed = base64::encode("\xff\xff\xfe"s + "slash");
    std::string escaped = slashed;
    // JSON allows \/ for a slash, so this member checks that the escaped form still decodes to the
    // original bytes.
    escaped.replace(escaped.find('/'), 1, "\\/");
    const std::string body = R"({"data":")" + encoded + R"(","text":")" + encoded + R"(","b64":")" + escaped
        + R"(","url":"data:image/png;base64,)" + encoded + R"(","forged":"\u00000","nested":{"data":"not base64!"}})";
    // Only data, b64 and url are named, and url alone is read as a data address; text holds the
    // same base64 but stays plain text.
    ProviderReply reply(body, { { .name = "data" }, { .name = "b64" }, { .name = "url", .dataAddress = true } });
    const auto& json = reply.json();
    ASSERT_TRUE(json.is_object());

    EXPECT_EQ(json["text"], encoded) << "a member not named stays text";
    EXPECT_EQ(json["nested"]["data"], "not base64!");
    EXPECT_EQ(reply.takeBase64(json["nested"]["data"], true), std::nullopt);
    EXPECT_EQ(reply.takeBase64(json["data"], false), "a picture's bytes, long enough");
    EXPECT_EQ(reply.takeBase64(json["data"], false), std::nullopt) << "taken once";
    EXPECT_EQ(reply.takeBase64(json["b64"], false), "\xff\xff\xfe"s + "slash");
    const auto address = reply.takeDataAddress(json["url"], false);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->header, "data:image/png;base64");
    EXPECT_EQ(address->bytes, "a picture's bytes, long enough");
    EXPECT_EQ(reply.takeBase64(json["forged"], false), std::nullopt) << "a stand-in of a taken picture is empty";
    EXPECT_EQ(reply.takeBase64(json["text"], false), "a picture's bytes, long enough") << "text decodes as ever";

    // A body cut off inside a named value is not parsed at all.
    EXPECT_TRUE(ProviderReply(R"({"data":")" + encoded, { { .name = "data" } }).json().is_discarded());
}

TEST(MultipartForm, LaysOutFieldsAndFilesExactly)
{
    // A fixed boundary makes the output exact, so the whole body, including the NUL byte in the
    // file part, is compared byte for byte.
    MultipartForm form("Boundary-X");
    form.addField("model", "m");
    form.addFile("image", "reference.png", "image/png", "\0\x01"s);
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=Boundary-X");
    EXPECT_EQ(form.finish(),
        "--Boundary-X\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nm\r\n"
        "--Boundary-X\r\nContent-Disposition: form-data; name=\"image\"; filename=\"reference.png\"\r\n"
        "Content-Type: image/png\r\n\r\n\0\x01\r\n--Boundary-X--\r\n"s);
}

} // namespace
} // namespace tl
