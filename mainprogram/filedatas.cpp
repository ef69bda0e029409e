/*
 * Keeps the names of the open frames in a list and their details in a map, two stores updated by
 * separate calls. Saving and removing a name touch the list alone, refreshing and removing an
 * entry touch the map alone, and a rename works on both. A name can therefore be in one store and
 * not the other, so a caller that wants them in step has to update both.
 */
#include "mainprogram/filedatas.h"

#include <algorithm>
#include <stdexcept>

#include "myutil/log.h"

bool filedatas::savetoFilenameList(const std::string& filename) {
    // A listed name keeps its place: saving a to [b, a] leaves [b, a].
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
    // filename must not refer to this list element itself, because the assignment would change it
    // before the map step looks it up.
    if (it != filenamelist.end()) {
        *it = to_filename;
        listChanged = true;
    }
    bool entryMoved = false;
    // An entry already under the new name is not overwritten, which also makes a rename to the
    // same name return false.
    if (file_info_dicts.contains(filename) && !file_info_dicts.contains(to_filename)) {
        ParamMap entry = std::move(file_info_dicts[filename]);
        file_info_dicts.erase(filename);
        file_info_dicts[to_filename] = std::move(entry);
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
                                     const ParamValue& info) {
    auto it = file_info_dicts.find(filename);
    // A new entry starts with the name mapped to itself: setting open_status to ok for a gives {a:
    // a, open_status: ok}.
    if (it == file_info_dicts.end()) it = file_info_dicts.emplace(filename, ParamMap{{filename, filename}}).first;
    it->second.set(info_type, info);
    zlog::info("更新文件信息字典:" + printed(it->second));
    return true;
}

bool filedatas::removeFileInfoDicts(const std::string& filename) {
    if (!file_info_dicts.contains(filename)) throw std::out_of_range("no entry for frame: " + filename);
    file_info_dicts.erase(filename);
    zlog::info("移出文件信息字典:" + filename);
    return true;
}

const std::map<std::string, ParamMap>& filedatas::getFileInfoDict(const std::string&) { return file_info_dicts; }

const ParamMap& filedatas::getFileInfoFromDicts(const std::string& filename) {
    auto it = file_info_dicts.find(filename);
    if (it == file_info_dicts.end()) throw std::out_of_range("no entry for frame: " + filename);
    return it->second;
}
