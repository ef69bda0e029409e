// The pictures of the support and group windows, each as base64 text
// (standard alphabet, no line breaks). They are plain panels made by
// tools/make_qr_images.cpp, which writes QR_images.cpp.
//
// | function      | format         | pixels    | shown by                 |
// | QR_weixin     | PNG with alpha | 348 x 347 | support window, choice 0 |
// | QR_zhifubao   | PNG with alpha | 347 x 345 | support window, choice 1 |
// | QR_bitcoin    | JPEG           | 348 x 344 | support window, choice 2 |
// | QR_ethereum   | PNG with alpha | 348 x 349 | support window, choice 3 |
// | QR_dogecoin   | JPEG           | 348 x 348 | support window, choice 4 |
// | QR_litecoin   | JPEG           | 348 x 344 | support window, choice 5 |
// | QR_solana     | JPEG           | 348 x 343 | support window, choice 6 |
// | QR_health     | PNG with alpha | 226 x 290 | group window             |
#pragma once

#include <string>

class QR_images {
public:
    static std::string QR_weixin();
    static std::string QR_zhifubao();
    static std::string QR_bitcoin();
    static std::string QR_ethereum();
    static std::string QR_dogecoin();
    static std::string QR_litecoin();
    static std::string QR_solana();
    static std::string QR_health();
};
