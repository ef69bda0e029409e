// The embedded pictures: each in its format and at its size, PNG ones with
// an alpha channel.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <string>

#include "mymodule/QR_images.h"

namespace {

// Turns Base64 text into bytes, four characters into three. EVP_DecodeBlock counts the padding as
// zero bytes, so these are cut off afterwards: "TQ==" gives n = 3 and pad = 2, which leaves the
// single byte "M". Text it rejects gives an empty string, and shapeOf() then finds no format.
std::string decode(const std::string& text) {
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    size_t pad = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

unsigned be16(const std::string& b, size_t i) {
    // The casts keep bytes from 0x80 up from turning negative where char is signed. The bytes 0x01
    // 0x5C give 256 + 92 = 348.
    return (static_cast<unsigned char>(b[i]) << 8) | static_cast<unsigned char>(b[i + 1]);
}
unsigned be32(const std::string& b, size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }

struct Shape {
    std::string format;
    unsigned width = 0, height = 0;
    bool alpha = false;
};

Shape shapeOf(const std::string& b) {
    Shape s;
    // The signature is compared first, so position 12 is looked at only when the text has at least
    // eight bytes. The first chunk's type follows its four-byte length, and its data starts at 16.
    if (b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
        s.format = "PNG";
        s.width = be32(b, 16);
        s.height = be32(b, 20);
        s.alpha = b[25] == 6;  // colour type: truecolour with alpha
        return s;
    }
    if (b.compare(0, 2, "\xFF\xD8") == 0) {
        // walk the markers to the frame header
        for (size_t i = 2; i + 9 < b.size();) {
            if (static_cast<unsigned char>(b[i]) != 0xFF) break;
            unsigned char m = static_cast<unsigned char>(b[i + 1]);
            // The range stops before 0xC4, which marks a Huffman table and not a frame.
            if (m >= 0xC0 && m <= 0xC3) {
                s.format = "JPEG";
                // Height comes before width, behind the marker, the length and one precision byte.
                s.height = be16(b, i + 5);
                s.width = be16(b, i + 7);
                return s;
            }
            // The length includes its own two bytes but not the marker's: a length of 16 means a
            // step of 18.
            i += 2 + be16(b, i + 2);
        }
    }
    return s;
}

}  // namespace

TEST(Pictures, FormatsAndSizes) {
    struct Case {
        const char* name;
        std::function<std::string()> picture;
        const char* format;
        unsigned width, height;
    } cases[] = {
        {"QR_weixin", QR_images::QR_weixin, "PNG", 348, 347},
        {"QR_zhifubao", QR_images::QR_zhifubao, "PNG", 347, 345},
        {"QR_bitcoin", QR_images::QR_bitcoin, "JPEG", 348, 344},
        {"QR_ethereum", QR_images::QR_ethereum, "PNG", 348, 349},
        {"QR_dogecoin", QR_images::QR_dogecoin, "JPEG", 348, 348},
        {"QR_litecoin", QR_images::QR_litecoin, "JPEG", 348, 344},
        {"QR_solana", QR_images::QR_solana, "JPEG", 348, 343},
        {"QR_health", QR_images::QR_health, "PNG", 226, 290},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.picture();
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);  // standard alphabet, no line breaks
        Shape s = shapeOf(decode(text));
        EXPECT_EQ(s.format, c.format);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.alpha, std::string(c.format) == "PNG");
    }
}
