// The engine with default (Chinese) texts, and small files of every type the
// open operation reads, written by the libraries that write them (pandas,
// sqlite3, xlwt) or by hand (DBF, SAS transport, fixed-width text).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "mycore/CsvPandas.h"
#include "myutil/getPrintText.h"

// Writes the fixture files into the folder d.
inline constexpr const char* kMakeFixtures = R"PY(
import os, sqlite3, struct
import pandas as pd
import xlwt

def p(name):
    return os.path.join(d, name)

cities = pd.DataFrame({'城市': ['北京', '上海', '广州'], '人口': [2189, 2487, 1868]})
plain = pd.DataFrame({'name': ['ann', 'bob', 'cy', 'dan'], 'score': [1.5, 2.0, 3.25, 4.0]})

text = '城市,人口\n北京,2189\n上海,2487\n广州,1868\n'
with open(p('cities.csv'), 'w', encoding='utf-8') as f: f.write(text)
with open(p('cities_gbk.csv'), 'wb') as f: f.write(text.encode('gbk'))
with open(p('cities_crlf.csv'), 'wb') as f: f.write(text.replace('\n', '\r\n').encode('utf-8'))
with open(p('REPORT.TXT'), 'w', encoding='utf-8') as f: f.write(text)
with open(p('cities_tab.tsv'), 'w', encoding='utf-8') as f: f.write(text.replace(',', '\t'))
with open(p('semicolon.csv'), 'w', encoding='utf-8') as f: f.write('a;b\n1;2\n3;4\n')
with open(p('noheader.csv'), 'w', encoding='utf-8') as f: f.write('1,2\n3,4\n5,6\n')
with open(p('bad_lines.csv'), 'w', encoding='utf-8') as f: f.write('a,b\n1,2\n3,4,5\n6,7\n8,9,10,11\n')
with open(p('fixed.txt'), 'w', encoding='utf-8') as f:
    f.write('name   score\nann      1.5\nbob      2.0\ncy      3.25\ndan      4.0\n')
with open(p('数据 表 \'q\' "dq" [b] (c) {d}.csv'), 'w', encoding='utf-8') as f: f.write(text)

with pd.ExcelWriter(p('book.xlsx'), engine='openpyxl') as w:
    cities.to_excel(w, sheet_name='A', index=False)
    plain.to_excel(w, sheet_name='B---x', index=False)
    pd.DataFrame().to_excel(w, sheet_name='empty', index=False)

with pd.ExcelWriter(p('abc.xlsx'), engine='openpyxl') as w:
    plain.to_excel(w, sheet_name='A', index=False)
    cities.to_excel(w, sheet_name='B', index=False)
    plain.to_excel(w, sheet_name='C', index=False)

book = xlwt.Workbook()
for name, df in (('one', cities), ('two', plain)):
    sheet = book.add_sheet(name)
    for c, col in enumerate(df.columns):
        sheet.write(0, c, col)
        for r, v in enumerate(df[col].tolist()):
            sheet.write(r + 1, c, v)
book.save(p('book.xls'))

con = sqlite3.connect(p('db.sqlite'))
cities.to_sql('cities', con, index=False)
plain.to_sql('we"ird na-me', con, index=False)
plain.head(2).to_sql('x---y', con, index=False)
con.close()
sqlite3.connect(p('nothing.sqlite')).execute('CREATE VIEW v AS SELECT 1 AS one').connection.close()

cities.to_hdf(p('fixed.h5'), key='data', format='fixed')
plain.to_hdf(p('table.h5'), key='plain', format='table')
cities.to_json(p('cities.json'), force_ascii=False)
cities.to_html(p('cities.html'), index=False)
plain.to_xml(p('plain.xml'), index=False)
plain.to_stata(p('plain.dta'), write_index=False)
cities.to_pickle(p('cities.pkl'))
cities.to_pickle(p('cities_pickle.bin'))

# dBase III by hand: two character fields and a numeric one, one deleted record.
def dbf(path, records, encoding):
    fields = [(b'NAME', b'C', 10, 0), (b'CITY', b'C', 8, 0), (b'POP', b'N', 6, 0)]
    reclen = 1 + sum(f[2] for f in fields)
    hlen = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack('<BBBBIHH20x', 3, 124, 1, 1, len(records), hlen, reclen))
    for name, kind, length, dec in fields:
        out += struct.pack('<11sc4xBB14x', name, kind, length, dec)
    out += b'\r'
    for deleted, name, city, pop in records:
        out += b'*' if deleted else b' '
        out += name.encode(encoding).ljust(10) + city.encode(encoding).ljust(8) + str(pop).rjust(6).encode()
    out += b'\x1a'
    with open(path, 'wb') as f: f.write(out)
dbf(p('people.dbf'), [(False, 'ann', 'paris', 12), (True, 'gone', 'x', 0), (False, 'bob', 'rome', 7)], 'ascii')
dbf(p('people_gbk.dbf'), [(False, '张三', '北京', 12), (False, '李四', '上海', 7)], 'gbk')

# SAS transport (XPORT v5) by hand: one numeric and one character variable.
def ibm(v):
    if v == 0: return b'\0' * 8
    sign = 0x80 if v < 0 else 0
    v = abs(v); e = 0
    while v >= 1: v /= 16; e += 1
    while v < 1 / 16: v *= 16; e -= 1
    return bytes([sign | (64 + e)]) + int(v * (1 << 56)).to_bytes(7, 'big')
def rec(s): return s.ljust(80).encode('ascii')
def namestr(kind, length, num, name, pos):
    return struct.pack('>hhhh8s40s8shhh2s8shhl52s', kind, 0, length, num, name.ljust(8).encode(),
                       b' ' * 40, b' ' * 8, 0, 0, 0, b'\0\0', b' ' * 8, 0, 0, pos, b'\0' * 52)
stamp = '01JAN20:00:00:00'
x = rec('HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!000000000000000000000000000000  ')
x += rec('SAS     SAS     SASLIB  9.1     Linux   ' + ' ' * 24 + stamp)
x += rec(stamp)
x += rec('HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!000000000000000001600000000140  ')
x += rec('HEADER RECORD*******DSCRPTR HEADER RECORD!!!!!!!000000000000000000000000000000  ')
x += rec('SAS     SCORES  SASDATA 9.1     Linux   ' + ' ' * 24 + stamp)
x += rec(stamp + ' ' * 16 + ' ' * 40 + 'DATA    ')
x += rec('HEADER RECORD*******NAMESTR HEADER RECORD!!!!!!!000000000200000000000000000000  ')
names = namestr(1, 8, 1, 'SCORE', 0) + namestr(2, 4, 2, 'NAME', 8)
x += names + b' ' * (-len(names) % 80)
x += rec('HEADER RECORD*******OBS     HEADER RECORD!!!!!!!000000000000000000000000000000  ')
rows = b''.join(ibm(s) + n.ljust(4).encode() for s, n in ((1.5, 'ann'), (2.0, 'bob'), (3.25, 'cy')))
x += rows + b' ' * (-len(rows) % 80)
with open(p('scores.xpt'), 'wb') as f: f.write(x)
with open(p('scores.sas'), 'wb') as f: f.write(x)
)PY";

// Base for tests that open files. The folder with the files is made once for a suite and shared by
// its tests, so a test should not change them; the engine's table of frames is emptied around each
// test. Since a derived fixture class forms its own suite, it gets its own folder and runs the
// script again.
class OpenTest : public testing::Test {
protected:
    // Runs the Python script once, before the suite's first test. A failure in it leaves the tests
    // without their files.
    static void SetUpTestSuite() {
        dir_ = new testutil::TempDir();
        // One dict serves as globals and locals. The script's functions look up names such as os,
        // struct and d in the globals; with a separate locals dict the imports would land there
        // and p() would fail on its first call.
        py::dict scope;
        scope["__builtins__"] = py::module_::import("builtins");
        // The script reads d in p(), which builds the path of the files it writes.
        scope["d"] = dir_->str();
        // The DBF and SAS files get their lengths by calculation. For the DBF the record is 1 + 10
        // + 8 + 6 = 25 bytes and the header 32 + 3 * 32 + 1 = 129. In the SAS file the two
        // 140-byte variable descriptions make 280 bytes and are padded by 40 to a multiple of 80,
        // and the 36 bytes of rows by 44. ibm(1.5) divides once by 16 to 0.09375, which gives the
        // bytes 41 18 and six zeros.
        pyhost::run(kMakeFixtures, "exec", scope, scope);
    }
    // Resets the pointer as well as deleting the folder, because a later suite in the same program
    // uses the same static member.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // GoogleTest builds a new fixture object for each test, so the engine has to be given the
    // address of this object's texts again; the one from the test before is no longer valid.
    void SetUp() override {
        CsvPandas& e = CsvPandas::construct();
        e.setgui(&texts_);
        // The frames live in the engine and not in the fixture, so without this a test could find
        // names registered by an earlier one.
        e.dataframe_dicts.clear();
    }
    // Drops the frames while the interpreter is certainly running, and leaves nothing for tests
    // outside this fixture.
    void TearDown() override { eng().dataframe_dicts.clear(); }

    CsvPandas& eng() { return CsvPandas::instance(); }
    // Gives a path in the shared folder without checking that the file exists, so it also serves
    // for names that are missing. Usable between the suite's set-up and tear-down.
    static std::string file(const std::string& name) { return dir_->file(name); }

    // The settings as the open-settings dialog gives them by default, with
    // the type and encoding given.
    static py::dict settings(const std::string& type, const py::object& encoding = py::str("auto_select")) {
        // A new dict on each call, so a test can change single entries, as with the separator,
        // without touching other tests.
        py::dict p;
        p["file_type"] = type;
        // Taken as a Python object, so None can be passed as well as a name.
        p["encoding"] = encoding;
        p["segment"] = ",";
        // In pandas' terms row 0 holds the column names, so a file without a header loses its
        // first row to them.
        p["header"] = 0;
        // In pandas' terms rows with too many fields are dropped: bad_lines.csv has four data
        // rows, of which "3,4,5" and "8,9,10,11" go and two remain.
        p["on_bad_lines"] = "skip";
        p["engine"] = "c";
        p["convert"] = false;
        return p;
    }
    // Opens with what the interpreter prints captured (and dropped).
    PyResult open(const std::string& path, const py::dict& params) {
        // Has to stay a named variable: the capture lasts as long as the object, here until the
        // result has been made.
        GetPrint quiet;
        return eng().OpenDataFiles(path, params);
    }
    bool has(const std::string& name) { return eng().dataframe_dicts.contains(py::str(name)); }
    // Returns the engine's own object, not a copy, and raises KeyError for an unknown name; has()
    // asks without raising.
    py::object frame(const std::string& name) { return eng().dataframe_dicts[py::str(name)]; }
    // The shape as Python writes it, rows first: the cities table gives "(3, 2)".
    std::string shape(const std::string& name) { return pyhost::repr(frame(name).attr("shape")); }
    // Names in the order they were registered, as a Python dict keeps it.
    std::vector<std::string> registered() {
        std::vector<std::string> out;
        for (auto k : eng().dataframe_dicts) out.push_back(py::str(k.first).cast<std::string>());
        return out;
    }

    static testutil::TempDir* dir_;
    // The engine holds a pointer to this, so it is a member and lives through the whole test,
    // TearDown included.
    testutil::DefaultTexts texts_;
};

// Inline, so that several test sources can include this header and still share one definition.
inline testutil::TempDir* OpenTest::dir_ = nullptr;
