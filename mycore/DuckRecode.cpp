/*
 * Converts text files between encodings with iconv, one block at a time, and maps codec spellings
 * to the few names DuckDB's reader accepts. Names are normalised for comparisons and messages,
 * while opening a converter tries several spellings of each name. The conversion loop reads a
 * block, converts what it can, writes the result and moves any unconverted tail to the front of
 * the buffer for the next read. A running file offset lets errors give a position in the whole
 * file.
 */
#include "mycore/DuckRecode.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Makes spellings comparable: "ISO8859_1" and "iso8859 1" both become "iso8859-1".
std::string canonical(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '_' || c == ' ') c = '-';
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// iconv's name for a Python codec name: most are the same upper-cased; a few
// differ in their separators.
iconv_t openIconv(const std::string& to, const std::string& from) {
    // For "iso8859_1" this gives ISO8859_1, ISO8859-1, ISO8859_1 again and ISO88591; a repeat
    // costs only another lookup.
    auto variants = [](const std::string& n) {
        std::string up;
        for (char c : n) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string dashed = up, plain = up, underscored = up;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        std::replace(underscored.begin(), underscored.end(), '-', '_');
        plain.erase(std::remove_if(plain.begin(), plain.end(), [](char c) { return c == '-' || c == '_'; }),
                    plain.end());
        return std::vector<std::string>{up, dashed, underscored, plain};
    };
    for (const auto& t : variants(to))
        for (const auto& f : variants(from)) {
            iconv_t cd = iconv_open(t.c_str(), f.c_str());
            // iconv_open reports failure as -1 cast to the handle type, so a null test would not
            // detect it.
            if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
        }
    throw DuckError("unknown encoding: " + (canonical(to) == "utf-8" ? from : to));
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

std::string duckReaderEncoding(const std::string& name) {
    std::string n = canonical(name);
    if (n == "utf-8" || n == "utf8" || n == "u8" || n == "utf-8-sig" || n == "utf" || n == "cp65001") return "utf-8";
    if (n == "latin-1" || n == "latin1" || n == "iso-8859-1" || n == "iso8859-1" || n == "l1" || n == "8859")
        return "latin-1";
    if (n == "utf-16" || n == "utf16") return "utf-16";
    return "";
}

void duckRecodeFile(const std::string& from, const std::string& fromEnc, const std::string& to,
                    const std::string& toEnc, bool crlf) {
    iconv_t cd = openIconv(toEnc, fromEnc);
    // The guard takes the converter before the files are opened, so a throw from here on still
    // closes it.
    std::unique_ptr<void, void (*)(void*)> guard(cd, [](void* p) { iconv_close(static_cast<iconv_t>(p)); });
    std::unique_ptr<FILE, FileCloser> in(std::fopen(from.c_str(), "rb"));
    if (!in) throw DuckError("cannot read " + from);
    std::unique_ptr<FILE, FileCloser> out(std::fopen(to.c_str(), "wb"));
    if (!out) throw DuckError("cannot write " + to);

    constexpr size_t kBuf = 1 << 20;
    // Output room is four times the input block plus 16 bytes; a conversion that needs more is
    // handled by the E2BIG branch below.
    std::vector<char> inBuf(kBuf), outBuf(kBuf * 4 + 16), crlfBuf;
    size_t carried = 0;       // bytes of an incomplete sequence kept from the last read
    unsigned long long offset = 0;  // file offset of inBuf[0]
    bool eof = false;
    auto flush = [&](const char* data, size_t n) {
        if (crlf) {
            crlfBuf.clear();
            for (size_t i = 0; i < n; ++i) {
                if (data[i] == '\n') crlfBuf.push_back('\r');
                crlfBuf.push_back(data[i]);
            }
            data = crlfBuf.data();
            n = crlfBuf.size();
        }
        // An empty block skips the write, which matters for the last flush, where there is often
        // nothing to put out.
        if (n && std::fwrite(data, 1, n, out.get()) != n) throw DuckError("cannot write " + to);
    };
    // Carried bytes keep the loop going after the end of the file, so a truncated last character
    // gets reported instead of dropped.
    while (!eof || carried) {
        // New bytes land right behind the carried ones, which makes a split character whole again.
        // With one byte carried, the read asks for 1048575 bytes.
        size_t got = eof ? 0 : std::fread(inBuf.data() + carried, 1, kBuf - carried, in.get());
        if (got == 0) eof = true;
        size_t have = carried + got;
        if (have == 0) break;
        char* src = inBuf.data();
        size_t srcLeft = have;
        char* dst = outBuf.data();
        size_t dstLeft = outBuf.size();
        while (srcLeft > 0) {
            size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            if (r != static_cast<size_t>(-1)) break;
            // The output is full, but iconv has already advanced src past what it converted.
            // Writing the output and rewinding dst lets the next call continue from there.
            if (errno == E2BIG) {
                flush(outBuf.data(), outBuf.size() - dstLeft);
                dst = outBuf.data();
                dstLeft = outBuf.size();
                continue;
            }
            // src stands at the first unconverted byte, so its distance from the buffer start plus
            // the block's file offset is the position in the file.
            unsigned long long at = offset + static_cast<unsigned long long>(src - inBuf.data());
            if (errno == EINVAL && !eof) break;  // an incomplete sequence: read on
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(*src));
            // iconv's error code does not separate malformed input from a character the target
            // lacks, so the pair of encodings decides which exception is thrown.
            if (canonical(fromEnc) == "utf-8" && canonical(toEnc) != "utf-8")
                throw DuckEncodeError("'" + canonical(toEnc) + "' codec can't encode a character at byte " +
                                      std::to_string(at) + " of the text: the encoding has no such character");
            throw DuckDecodeError("'" + canonical(fromEnc) + "' codec can't decode byte " + byte + " in position " +
                                  std::to_string(at) + ": " +
                                  (errno == EINVAL ? "unexpected end of data" : "illegal multibyte sequence"));
        }
        flush(outBuf.data(), outBuf.size() - dstLeft);
        carried = srcLeft;
        if (carried) std::copy(src, src + carried, inBuf.data());
        // Only converted bytes count: with have at 1048576 and one byte carried, the offset grows
        // by 1048575 and again matches inBuf[0].
        offset += have - carried;
        if (eof && carried) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(inBuf[0]));
            throw DuckDecodeError("'" + canonical(fromEnc) + "' codec can't decode byte " + byte + " in position " +
                                  std::to_string(offset) + ": unexpected end of data");
        }
    }
    // the shift state of stateful encodings
    char* dst = outBuf.data();
    size_t dstLeft = outBuf.size();
    // A null input makes iconv write the sequence that returns the output to its initial state;
    // stateless encodings produce nothing here.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    flush(outBuf.data(), outBuf.size() - dstLeft);
    // Buffered data may fail to reach the disk only now, and FileCloser ignores what fclose
    // returns, so the flush is checked here.
    if (std::fflush(out.get()) != 0) throw DuckError("cannot write " + to);
}
