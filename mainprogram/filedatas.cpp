#include "mainprogram/filedatas.h"

#include <algorithm>
#include <stdexcept>

#include "myutil/log.h"

filedatas::~filedatas() {
    if (pyhost::running()) {
        py::gil_scoped_acquire gil;
        file_info_dicts = py::dict();
    } else {
        file_info_dicts.release();
    }
}

bool filedatas::savetoFilenameList(const std::string& filename) {
    if (std::find(filenamelist.begin(), filenamelist.end(), filename) != filenamelist.end()) {
        zlog::info("未存入文件名列表，文件名已存在:" + filename);
        return false;
    }
    filenamelist.insert(filenamelist.begin(), filename);
    zlog::info("存入文件名列表:" + filename);
    return true;
}

bool filedatas::removeFilenameList(const std::string& filename) {
    auto it = std::find(filenamelist.begin(), filenamelist.end(), filename);
    if (it == filenamelist.end()) throw std::out_of_range("name not in the file list: " + filename);
    filenamelist.erase(it);
    zlog::info("移出文件名列表:" + filename);
    return true;
}

bool filedatas::changetoFilenameList(const std::string& filename, const std::string& to_filename) {
    bool listChanged = false;
    auto it = std::find(filenamelist.begin(), filenamelist.end(), filename);
    if (it != filenamelist.end()) {
        *it = to_filename;
        listChanged = true;
    }
    bool entryMoved = false;
    if (file_info_dicts.contains(filename) && !file_info_dicts.contains(to_filename)) {
        py::object entry = file_info_dicts[py::str(filename)];
        PyDict_DelItemString(file_info_dicts.ptr(), filename.c_str());
        file_info_dicts[py::str(to_filename)] = entry;
        entryMoved = true;
    }
    if (listChanged && entryMoved) {
        zlog::info("修改文件名列表:" + filename + "修改为" + to_filename);
        return true;
    }
    zlog::info("未修改文件名列表，文件名不存在:" + filename);
    return false;
}

bool filedatas::refreshFileInfoDicts(const std::string& filename, const std::string& info_type,
                                     const py::object& info) {
    py::str key(filename);
    if (!file_info_dicts.contains(key)) {
        py::dict entry;
        entry[key] = key;
        file_info_dicts[key] = entry;
    }
    py::dict entry = file_info_dicts[key];
    entry[py::str(info_type)] = info;
    zlog::info("更新文件信息字典:" + pyhost::repr(entry));
    return true;
}

bool filedatas::removeFileInfoDicts(const std::string& filename) {
    py::str key(filename);
    if (!file_info_dicts.contains(key)) throw std::out_of_range("no entry for frame: " + filename);
    PyDict_DelItem(file_info_dicts.ptr(), key.ptr());
    zlog::info("移出文件信息字典:" + filename);
    return true;
}

py::dict filedatas::getFileInfoDict(const std::string&) { return file_info_dicts; }

py::dict filedatas::getFileInfoFromDicts(const std::string& filename) {
    py::str key(filename);
    if (!file_info_dicts.contains(key)) throw std::out_of_range("no entry for frame: " + filename);
    return file_info_dicts[key];
}
