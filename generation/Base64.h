#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tl::base64 {

// Standard alphabet with "=" padding and no line breaks.
std::string encode(std::string_view bytes);

// Decodes text handed over in pieces, appending each whole group of four to `bytes`, so a long
// text is never held twice. Strict unless told to skip characters outside the alphabet.
class Decoder {
public:
    Decoder(std::string& bytes, bool ignoreUnknown);

    // False once the text can no longer decode (a character outside the alphabet, or padding
    // before the end); the bytes appended so far are then meaningless.
    bool feed(std::string_view text);
    // Whether the text fed in all decoded: whole groups, padding only closing the last.
    bool finish() const { return !failed_ && filled_ == 0; }

private:
    std::string& bytes_;
    bool ignoreUnknown_;
    bool failed_ = false;
    std::uint32_t group_ = 0;
    int filled_ = 0;
    int padding_ = 0;
};

// Strict decoding: any character outside the alphabet, or wrong padding, fails.
std::optional<std::string> decode(std::string_view text);
// Skips characters outside the alphabet (line breaks, blanks) before decoding.
std::optional<std::string> decodeIgnoringUnknown(std::string_view text);

// What image sources accept: the decoding succeeds and yields at least one byte. Text that
// decodes to nothing is no image and lets the caller try its next source.
std::optional<std::string> decodeImage(std::string_view text, bool ignoreUnknown);

} // namespace tl::base64
