// Base names, extensions and stems of paths and frame names, in each of the
// ways the program reads them.
#include <gtest/gtest.h>

#include "myutil/pathname.h"

namespace {

using pathname::LeadingDots;
using pathname::Separators;

TEST(PathName, BaseNames) {
    struct Case {
        const char* name;
        const char* windows;  // the file list: a Windows path, drive included
        const char* either;   // the dialogs' lists: after the last "/" or "\"
        const char* slash;    // a path of this system
    } cases[] = {
        {"D:/data/sales.xlsx---Sheet1", "sales.xlsx---Sheet1", "sales.xlsx---Sheet1", "sales.xlsx---Sheet1"},
        {"D:\\data\\sales.csv(GroupBy)", "sales.csv(GroupBy)", "sales.csv(GroupBy)", "D:\\data\\sales.csv(GroupBy)"},
        {"monthly", "monthly", "monthly", "monthly"},
        {"C:sales.csv", "sales.csv", "C:sales.csv", "C:sales.csv"},
        {"/home/u/数据/人口.csv", "人口.csv", "人口.csv", "人口.csv"},
        {"D:/data/", "", "", ""},
        {"a/b\\c", "c", "c", "b\\c"},
        {"1:2", "1:2", "1:2", "1:2"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathname::baseName(c.name, Separators::WindowsPath), c.windows) << c.name;
        EXPECT_EQ(pathname::baseName(c.name, Separators::SlashOrBackslash), c.either) << c.name;
        EXPECT_EQ(pathname::baseName(c.name), c.slash) << c.name;
    }
}

TEST(PathName, ExtensionsAndStems) {
    struct Case {
        const char* path;
        const char* word;        // leading dots part of the name (the save and open commands)
        const char* wordCounted; // leading dots count (the engine's automatic type)
        const char* stem;
    } cases[] = {
        {"/d/Sales.XLSX", "xlsx", "xlsx", "/d/Sales"},
        {"/d/a.tar.gz", "gz", "gz", "/d/a.tar"},
        {"/d/sales", "", "", "/d/sales"},
        {"/d.v1/sales", "", "", "/d.v1/sales"},  // a dot in the folder is no extension
        {"/d/.profile", "", "profile", "/d/.profile"},
        {"/d/..x.PKL", "pkl", "pkl", "/d/..x"},
        {"/d/sales.", "", "", "/d/sales"},
        {"/d/数据.CSV", "csv", "csv", "/d/数据"},
        {"/d/x.P\xe2\x84\xaaL", "pkl", "pkl", "/d/x"},  // KELVIN SIGN lower-cases to k
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathname::extensionWord(c.path), c.word) << c.path;
        EXPECT_EQ(pathname::extensionWord(c.path, LeadingDots::Count), c.wordCounted) << c.path;
        EXPECT_EQ(pathname::stem(c.path), c.stem) << c.path;
    }
    EXPECT_EQ(pathname::extension("/d/Sales.XLSX"), "XLSX");  // as written
}

}  // namespace
