// Splitting a large delimited text file into numbered CSV pieces beside it.
//
// The source is streamed: only a block of it is held at a time. Where the
// encoding and the separator allow it (the common case: UTF-8, GBK and the other
// encodings in which the separator, the quote and line breaks are plain ASCII
// bytes), the rows are cut by csvsplit::Splitter and copied as they are written
// in the source, after the whole source has been checked to decode; otherwise
// the data-frame library reads the source in chunks and writes each chunk.
//
// All pieces go to temporary files first and replace files of the same names
// only when the last piece is complete: a failed split leaves the folder as it
// was and registers nothing. Pieces of an earlier split that this split does
// not replace (higher numbers) are named in the status.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "mycore/CsvPandas.h"
#include "mycore/csvsplitter.h"
#include "mycore/filestage.h"
#include "myutil/cancel.h"
#include "myutil/log.h"
#include "myutil/pathname.h"

namespace fs = std::filesystem;

namespace {

py::object helper(const char* name) {
    return pyhost::helperModule("split_helpers").attr(name);
}

// Pieces written to temporary files of a batch.
class PieceFiles : public csvsplit::PieceSink {
public:
    PieceFiles(filestage::Batch& batch, std::string prefix) : batch_(batch), prefix_(std::move(prefix)) {}
    ~PieceFiles() override {
        if (f_) std::fclose(f_);
    }
    void begin(long long k) override {
        current_ = prefix_ + std::to_string(k) + ".csv";
        const std::string tmp = batch_.add(current_);
        if (k == 1) first_tmp_ = tmp;
        f_ = std::fopen(tmp.c_str(), "wb");
        if (!f_) throw std::runtime_error(filestage::osErrorText(errno, current_));
        std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
    }
    void write(const char* data, std::size_t n) override {
        if (n && std::fwrite(data, 1, n, f_) != n) throw std::runtime_error(filestage::osErrorText(errno, current_));
    }
    void end() override {
        FILE* f = f_;
        f_ = nullptr;
        if (std::fclose(f) != 0) throw std::runtime_error(filestage::osErrorText(errno, current_));
    }
    const std::string& firstTmp() const { return first_tmp_; }

private:
    filestage::Batch& batch_;
    std::string prefix_;
    std::string current_;
    std::string first_tmp_;
    FILE* f_ = nullptr;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Pieces named prefix + N + ".csv" with N above count, in number order.
std::vector<std::string> leftoverPieces(const std::string& folder, const std::string& stemPrefix, long long count) {
    std::vector<std::pair<unsigned long long, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= stemPrefix.size() + 4 || name.compare(0, stemPrefix.size(), stemPrefix) != 0 ||
            name.compare(name.size() - 4, 4, ".csv") != 0)
            continue;
        const std::string digits = name.substr(stemPrefix.size(), name.size() - stemPrefix.size() - 4);
        if (digits.empty() || digits.size() > 18 || digits[0] == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long long n = std::stoull(digits);
        if (n > static_cast<unsigned long long>(count)) found.emplace_back(n, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found) names.push_back(f.second);
    return names;
}

}  // namespace

PyResult CsvPandas::SplitFile(const std::string& filename, const py::dict& params_dict) {
    // All five keys are read first: a missing one is the caller's error.
    py::object segment = params_dict["segment"];
    py::object header = params_dict["header"];
    py::object on_bad_lines = params_dict["on_bad_lines"];
    py::object encoding = params_dict["encoding"];
    py::object chunksize = params_dict["chunksize"];

    try {
        // Only a file is split: a device may never end and a pipe may never
        // deliver (a folder and a missing path report their own error below).
        struct stat st {};
        if (::stat(filename.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw std::runtime_error(
                statusWord("splitfile_not_regular", "只能切割普通文件，设备、管道等特殊文件不能切割。"));

        // Rows per piece are counted in a 64-bit integer.
        if (py::isinstance<py::int_>(chunksize) &&
            chunksize > py::int_(std::numeric_limits<long long>::max()))
            throw std::runtime_error(statusWord("splitfile_chunksize_too_large",
                                                "每段分割数量太大，本程序最多能处理的数量为：") +
                                     std::to_string(std::numeric_limits<long long>::max()));

        // The pieces go beside the source: folder + "/" + stem + "_split_" + k + ".csv",
        // the stem being the file's name with every ".csv" removed.
#ifdef _WIN32
        std::string stem = pathname::baseName(filename, pathname::Separators::SlashOrBackslash);
#else
        std::string stem = pathname::baseName(filename);
#endif
        // A bare file name lies in the working folder.
        const std::string folder =
            stem.size() == filename.size() ? "." : filename.substr(0, filename.size() - stem.size() - 1);
        for (std::size_t at; (at = stem.find(".csv")) != std::string::npos;) stem.erase(at, 4);
        const std::string stemPrefix = stem + "_split_";
        const std::string prefix = folder + "/" + stemPrefix;
        const std::string newname = prefix + "1.csv";

        filestage::Batch batch;
        long long count = 0;
        long long warned = 0;
        py::object first;

        py::object plan = helper("fast_plan")(segment, header, on_bad_lines, encoding, chunksize);
        if (!plan.is_none()) {
            csvsplit::Options o;
            o.sep = segment.cast<std::string>()[0];
            o.header = !header.is_none();
            const std::string bad = on_bad_lines.cast<std::string>();
            o.bad_lines = bad == "skip"   ? csvsplit::BadLines::Skip
                          : bad == "warn" ? csvsplit::BadLines::Warn
                                          : csvsplit::BadLines::Error;
            o.chunksize = chunksize.cast<long long>();
            o.strip_utf8_bom = plan["strip_bom"].cast<bool>();
            o.piece_prefix = plan["bom"].cast<std::string>();

            std::unique_ptr<FILE, FileCloser> src(std::fopen(filename.c_str(), "rb"));
            if (!src) throw std::runtime_error(filestage::osErrorText(errno, filename));
            // The whole source must decode, as it would for the reader: UTF-8 is
            // checked here, other encodings by the interpreter's decoder.
            const std::string codec = plan["codec"].cast<std::string>();
            const bool utf8 = codec == "utf-8" || codec == "utf-8-sig";
            csvsplit::Utf8Check utf8check;
            py::object decode;
            if (!utf8) {
                py::object decoder = py::module_::import("codecs").attr("getincrementaldecoder")(codec);
                decode = decoder(py::arg("errors") = "strict").attr("decode");
            }
            py::object stderr_ = py::module_::import("sys").attr("stderr");
            std::string warnings;
            PieceFiles pieces(batch, prefix);
            csvsplit::Splitter splitter(o, pieces, [&](const std::string& m) { warnings += m + "\n"; });
            std::vector<char> block(4 << 20);
            for (;;) {
                // A stop asked for ends the work between blocks (the pieces
                // written so far are temporary files, removed with the batch).
                cancel::check();
                const std::size_t n = std::fread(block.data(), 1, block.size(), src.get());
                if (n == 0) break;
                if (utf8)
                    utf8check.feed(block.data(), n);
                else
                    decode(py::memoryview::from_memory(block.data(), static_cast<py::ssize_t>(n)), false);
                splitter.feed(block.data(), n);
                if (!warnings.empty()) {
                    stderr_.attr("write")(warnings);
                    warnings.clear();
                }
            }
            if (std::ferror(src.get())) throw std::runtime_error(filestage::osErrorText(errno, filename));
            if (utf8)
                utf8check.finish();
            else
                decode(py::bytes(""), true);
            splitter.finish();
            if (!warnings.empty()) stderr_.attr("write")(warnings);
            count = splitter.pieces();
            warned = o.bad_lines == csvsplit::BadLines::Warn ? splitter.badLines() : 0;
            first = helper("read_piece")(pd(), pieces.firstTmp(), encoding, header.is_none());
        } else {
            py::cpp_function pieceFile(
                [&batch, &prefix](long long k) { return batch.add(prefix + std::to_string(k) + ".csv"); });
            py::tuple out = helper("split_with_library")(pd(), filename, segment, header, on_bad_lines, encoding,
                                                         chunksize, pieceFile);
            count = out[0].cast<long long>();
            first = out[1];
            warned = out[2].cast<long long>();
            if (count == 0) throw std::runtime_error("No columns to parse from file");
        }

        batch.commit();
        store(newname, first);

        std::string opened = statusWord("splitfile_result_3", "现打开的文件为第一个文件。\n");
        if (opened.empty() || opened.back() != '\n') opened += "\n";
        std::string status = statusWord("splitfile_result", "切割文件操作成功，文件切割为") + std::to_string(count) +
                             statusWord("splitfile_result_1", "个文件，文件名为：") + prefix +
                             statusWord("splitfile_result_2", "序号.csv") + "\n" + opened +
                             statusWord("opencsv_result_3", "警告行数为：") + std::to_string(warned) + "\n";
        const std::vector<std::string> left = leftoverPieces(folder, stemPrefix, count);
        if (!left.empty()) {
            status += statusWord("splitfile_result_4", "注意：文件夹中还有之前切割留下的文件，未被本次切割覆盖：");
            const std::size_t shown = std::min<std::size_t>(left.size(), 5);
            for (std::size_t i = 0; i < shown; ++i) status += (i ? ", " : "") + left[i];
            if (left.size() > shown) status += ", ... (" + std::to_string(left.size()) + ")";
            status += "\n";
        }
        zlog::info("切割文件：" + filename + "，切割为" + std::to_string(count) + "个文件");
        PyResult r = pyresult::make(pyresult::kOK, status, newname);
        r[pyresult::kNewfilename] = newname;
        return r;
    } catch (const std::exception& e) {
        return pyresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") + errorText(e));
    } catch (...) {
        return pyresult::exception(filename + statusWord("wrong_info", "错误，信息:\n") + "unknown error");
    }
}
