// The engine with the default texts, plus what the saving tests share: the
// parameter maps the callers pass, byte-exact file checks, and folders on a
// small or read-only file system.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace savetest {

namespace fs = std::filesystem;

// The map the plain save passes, with the type word and encoding given.
inline py::dict saveParams(const std::string& type, const std::string& encoding = "gbk", bool index = true,
                           const std::string& segment = ",") {
    py::dict p;
    p["file_type"] = type;
    p["header"] = 1;
    p["encoding"] = encoding;
    p["index"] = index;
    p["segment"] = segment;
    p["lineterminator"] = "\n";
    return p;
}

// The map the advanced save passes: {to_ext, header: 1} and the dialog's keys.
inline py::dict cutParams(const std::string& ext, long long cut, const std::string& key = "",
                          const std::string& encoding = "utf-8", bool index = true) {
    py::dict p;
    p["to_ext"] = ext;
    p["header"] = 1;
    p["ext"] = ext;
    p["encoding"] = encoding;
    p["index"] = index;
    p["cut"] = cut;
    p["cut_key"] = key;
    return p;
}

// Every file below dir (relative name -> content).
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out[fs::relative(e.path(), dir).string()] = testutil::readFile(e.path().string());
        else if (e.is_directory())
            out[fs::relative(e.path(), dir).string() + "/"] = "";
    return out;
}

// The names of the files that differ between two snapshots ("" when none).
inline std::string changed(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [name, content] : before) {
        auto it = after.find(name);
        if (it == after.end())
            out += " removed:" + name;
        else if (it->second != content)
            out += " changed:" + name;
    }
    for (const auto& [name, content] : after)
        if (!before.count(name)) out += " added:" + name;
    return out;
}

inline std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A tmpfs mounted on a fresh folder for the test's lifetime (root only).
class SmallDisk {
public:
    explicit SmallDisk(const std::string& size) {
        dir_ = tmp_.path() / "disk";
        fs::create_directory(dir_);
        ok_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        size_ = size;
    }
    ~SmallDisk() {
        if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool ok() const { return ok_; }
    // Makes the file system read-only (files stay readable).
    bool makeReadOnly() {
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, ("size=" + size_).c_str()) == 0;
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    const fs::path& path() const { return dir_; }

private:
    testutil::TempDir tmp_;
    fs::path dir_;
    std::string size_;
    bool ok_ = false;
};

}  // namespace savetest

class SaveTest : public EngineTest {
protected:
    // A small frame: a text column with Chinese, a comma, quotes and a gap, an
    // integer and a float column with a gap, and named row labels.
    void putSample(const std::string& name) {
        put(name,
            "pd.DataFrame({'城市': ['北京', '上海', np.nan, 'a,b \"q\"'], 'n': [1, 2, 3, 4],"
            " 'x': [1.5, np.nan, -2.25, 0.0]}, index=pd.Index([10, 11, 12, 13], name='id'))");
    }
    // True when the frames are equal; otherwise fails with pandas' own account.
    void expectFrameEqual(const std::string& left, const std::string& right, const std::string& options = "",
                          const std::string& what = "") {
        try {
            pyExec("pd.testing.assert_frame_equal(" + left + ", " + right + (options.empty() ? "" : ", " + options) +
                   ")");
        } catch (const py::error_already_set& e) {
            ADD_FAILURE() << what << ": " << pyhost::errorMessage(e);
        }
    }
    // No temporary file of a save is left in dir.
    void expectNoTemps(const std::filesystem::path& dir) {
        for (auto& e : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
};
