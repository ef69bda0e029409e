// Native work that runs long without the interpreter (the fuzzy mapping, the
// file splitter, the scan for long lines) ends on the stop flag, leaving the
// frames and the folder as they were; past its commit point nothing stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/testutil.h"
#include "hostile_busy_fixture.h"
#include "mycore/CsvPandas.h"
#include "mycore/similarity.h"
#include "myutil/cancel.h"

namespace {

// The stop flag raised for the scope's life (as the Stop button raises it for
// an operation), and lowered after.
struct StopAsked {
    StopAsked() {
        cancel::reset();
        cancel::request();
    }
    ~StopAsked() { cancel::reset(); }
};

std::vector<std::string> folderEntries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(NativeStop, SimilarityEndsOnTheFlagUntilTheCommitPoint) {
    const std::vector<std::u32string> texts{U"alpha", U"beta"}, candidates{U"alpine", U"bet"};
    {
        StopAsked stop;
        EXPECT_THROW(similarity::bestMatches(texts, candidates, 1), cancel::Stopped);
        EXPECT_THROW(similarity::bestMatches(texts, candidates, 4), cancel::Stopped);
        cancel::commitPoint();
        EXPECT_FALSE(cancel::requested());
        EXPECT_EQ(similarity::bestMatches(texts, candidates, 2).size(), 2u);
    }
    EXPECT_EQ(similarity::bestMatches(texts, candidates).size(), 2u);
}

TEST(NativeStop, OperationsEndingOnTheFlagLeaveFramesAndFilesAsTheyWere) {
    hostile_busy::StandAloneEngine eng;
    testutil::TempDir dir;
    const std::string csv = dir.file("big.csv");
    std::string text = "k,v\n";
    for (int i = 0; i < 2000; ++i) text += "row" + std::to_string(i) + "," + std::to_string(i) + "\n";
    testutil::writeFile(csv, text);
    const std::string longLine = dir.file("long.csv");
    testutil::writeFile(longLine, "a\n" + std::string(3000, 'x') + "\n");
    eng.dataframe_dicts["m.csv"] = pyhost::run("__import__('pandas').DataFrame({'a': ['ab', 'cd'], 'b': ['abc', 'c']})",
                                              "eval", eng.engineGlobals(), py::dict());
    const std::string frameBefore = pyhost::repr(eng.dataframe_dicts["m.csv"].attr("to_dict")());
    const auto entriesBefore = folderEntries(dir.str());
    const std::string registryBefore = pyhost::repr(eng.dataframe_dicts.attr("keys")());

    CsvCore::OpenLimits small;
    small.textLine = 1000;
    eng.setOpenLimits(small);

    struct Case {
        const char* what;
        std::function<PyResult()> run;
    } cases[] = {
        {"mapping",
         [&] {
             py::dict p;
             p["col1"] = "a";
             p["col2"] = "b";
             return eng.SuperMapping("m.csv", p);
         }},
        {"split",
         [&] {
             py::dict p;
             p["segment"] = ",";
             p["header"] = 0;
             p["on_bad_lines"] = "error";
             p["encoding"] = "utf-8";
             p["chunksize"] = 100;
             return eng.SplitFile(csv, p);
         }},
        {"long-line scan",
         [&] { return eng.OpenDataFiles(longLine, hostile_busy::openSettings("csv")); }},
    };
    for (const auto& c : cases) {
        PyResult r;
        {
            StopAsked stop;
            r = c.run();
        }
        EXPECT_EQ(pyresult::kind(r), pyresult::kException) << c.what;
        EXPECT_NE(pyresult::status(r).find("KeyboardInterrupt"), std::string::npos) << c.what << pyresult::status(r);
    }
    EXPECT_EQ(pyhost::repr(eng.dataframe_dicts["m.csv"].attr("to_dict")()), frameBefore);
    EXPECT_EQ(pyhost::repr(eng.dataframe_dicts.attr("keys")()), registryBefore);
    EXPECT_EQ(folderEntries(dir.str()), entriesBefore);

    // Without the flag the same work completes.
    py::dict p;
    p["col1"] = "a";
    p["col2"] = "b";
    EXPECT_EQ(pyresult::kind(eng.SuperMapping("m.csv", p)), pyresult::kOK);
}
