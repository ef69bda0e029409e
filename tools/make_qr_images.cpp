// Writes mymodule/QR_images.cpp: the pictures of the support and group
// windows, each a plain panel of its own size and format carrying the number
// of its support choice (the group picture carries a ring), held as base64.
//
//   make_qr_images [output file]   (default: mymodule/QR_images.cpp)
//
// The pictures are made here, from nothing but the numbers below, so they can
// be made again at any time; the output is committed with the code.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// A picture being drawn: RGBA, rows top to bottom.
struct Canvas {
    int w, h;
    std::vector<unsigned char> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4, 0) {}
    void set(int x, int y, Rgb c, unsigned char a = 255) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = a;
    }
    void rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, c);
    }
};

// Inside a rectangle with rounded corners of radius r, shrunk by inset.
bool insideRounded(int x, int y, int w, int h, int r, int inset) {
    int x0 = inset, y0 = inset, x1 = w - 1 - inset, y1 = h - 1 - inset;
    if (x < x0 || y < y0 || x > x1 || y > y1) return false;
    int cx = x < x0 + r ? x0 + r : (x > x1 - r ? x1 - r : x);
    int cy = y < y0 + r ? y0 + r : (y > y1 - r ? y1 - r : y);
    int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// Digits 0-9 in a 5 x 7 grid, one string per row.
const char* const kDigits[10][7] = {
    {"01110", "10001", "10011", "10101", "11001", "10001", "01110"},
    {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
    {"01110", "10001", "00001", "00010", "00100", "01000", "11111"},
    {"11111", "00010", "00100", "00010", "00001", "10001", "01110"},
    {"00010", "00110", "01010", "10010", "11111", "00010", "00010"},
    {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
    {"00110", "01000", "10000", "11110", "10001", "10001", "01110"},
    {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
    {"01110", "10001", "10001", "01110", "10001", "10001", "01110"},
    {"01110", "10001", "10001", "01111", "00001", "00010", "01100"},
};

void drawNumber(Canvas& c, int number, Rgb ink) {
    std::string text = std::to_string(number);
    const int scale = 16;
    const int cw = 5 * scale, gap = scale, ch = 7 * scale;
    int total = static_cast<int>(text.size()) * cw + static_cast<int>(text.size() - 1) * gap;
    int x0 = (c.w - total) / 2, y0 = (c.h - ch) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = kDigits[text[i] - '0'];
        int gx = x0 + static_cast<int>(i) * (cw + gap);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[row][col] == '1')
                    c.rect(gx + col * scale, y0 + row * scale, gx + (col + 1) * scale, y0 + (row + 1) * scale, ink);
    }
}

void drawRing(Canvas& c, Rgb ink) {
    double cx = (c.w - 1) / 2.0, cy = (c.h - 1) / 2.0, outer = 60, inner = 46;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            double d = std::hypot(x - cx, y - cy);
            if (d <= outer && d >= inner) c.set(x, y, ink);
        }
}

// A panel: transparent (PNG) or white (JPEG) outside rounded corners, a
// border, a flat fill.
Canvas panel(int w, int h, Rgb fill, Rgb border, bool transparentOutside) {
    Canvas c(w, h);
    const Rgb white{255, 255, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (insideRounded(x, y, w, h, 28, 6))
                c.set(x, y, fill);
            else if (insideRounded(x, y, w, h, 32, 2))
                c.set(x, y, border);
            else if (transparentOutside)
                c.set(x, y, white, 0);
            else
                c.set(x, y, white);
        }
    return c;
}

void pngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}

std::string encodePng(const Canvas& c) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!png || !info || setjmp(png_jmpbuf(png))) throw std::runtime_error("PNG encoding failed");
    png_set_write_fn(png, &out, pngWrite, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(c.w), static_cast<png_uint_32>(c.h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < c.h; ++y)
        png_write_row(png, const_cast<png_bytep>(&c.px[static_cast<size_t>(y) * c.w * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string encodeJpeg(const Canvas& c) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(c.w);
    cinfo.image_height = static_cast<JDIMENSION>(c.h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(c.w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        size_t y = cinfo.next_scanline;
        for (int x = 0; x < c.w; ++x)
            for (int k = 0; k < 3; ++k) row[static_cast<size_t>(x) * 3 + k] = c.px[(y * c.w + x) * 4 + k];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(mem), size);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

std::string base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned n = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        out += t[(n >> 18) & 63], out += t[(n >> 12) & 63], out += t[(n >> 6) & 63], out += t[n & 63];
    }
    if (i + 1 == in.size()) {
        unsigned n = static_cast<unsigned char>(in[i]) << 16;
        out += t[(n >> 18) & 63], out += t[(n >> 12) & 63], out += "==";
    } else if (i + 2 == in.size()) {
        unsigned n = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += t[(n >> 18) & 63], out += t[(n >> 12) & 63], out += t[(n >> 6) & 63], out += '=';
    }
    return out;
}

struct Picture {
    const char* function;
    bool jpeg;
    int w, h;
    int number;  // drawn on the panel; 0 draws the ring
    Rgb fill;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string target = argc > 1 ? argv[1] : "mymodule/QR_images.cpp";
    const Rgb ink{52, 64, 84}, border{150, 162, 180};
    const Picture pictures[] = {
        {"QR_weixin", false, 348, 347, 1, {226, 236, 246}},
        {"QR_zhifubao", false, 347, 345, 2, {230, 242, 232}},
        {"QR_bitcoin", true, 348, 344, 3, {246, 238, 224}},
        {"QR_ethereum", false, 348, 349, 4, {236, 232, 246}},
        {"QR_dogecoin", true, 348, 348, 5, {244, 244, 226}},
        {"QR_litecoin", true, 348, 344, 6, {232, 240, 244}},
        {"QR_solana", true, 348, 343, 7, {242, 232, 238}},
        {"QR_health", false, 226, 290, 0, {230, 244, 234}},
    };
    std::ofstream out(target, std::ios::binary);
    if (!out) {
        std::cerr << "cannot write " << target << "\n";
        return 1;
    }
    out << "// Generated by tools/make_qr_images.cpp (build target make_qr_images): do not edit.\n"
           "// Plain numbered panels for the support window and a plain panel for the group window.\n"
           "#include \"mymodule/QR_images.h\"\n";
    for (const auto& p : pictures) {
        Canvas c = panel(p.w, p.h, p.fill, border, !p.jpeg);
        if (p.number > 0)
            drawNumber(c, p.number, ink);
        else
            drawRing(c, ink);
        std::string text = base64(p.jpeg ? encodeJpeg(c) : encodePng(c));
        out << "\n// " << (p.jpeg ? "JPEG" : "PNG with alpha") << ", " << p.w << " x " << p.h << " pixels\n";
        out << "std::string QR_images::" << p.function << "() {\n    return\n";
        for (size_t i = 0; i < text.size(); i += 100) out << "        \"" << text.substr(i, 100) << "\"\n";
        out << "        ;\n}\n";
    }
    return out.good() ? 0 : 1;
}
