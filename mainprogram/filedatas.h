// The open-file registry: the names of the open frames, newest first, and per
// frame its entry {name: name, "open_info": content, "open_status": text}.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mycore/ParamMap.h"
#include "myutil/singleton.h"

class filedatas : public Singleton<filedatas> {
    friend class Singleton<filedatas>;

public:
    void setUp() {}

    // Inserts the name at the front; false (and nothing changes) when listed.
    bool savetoFilenameList(const std::string& filename);
    // Removes the first occurrence; throws std::out_of_range when not listed.
    bool removeFilenameList(const std::string& filename);
    // Renames in place in the list and moves the entry; true only when both
    // changed (a change made by one step stays, as it does for the other).
    bool changetoFilenameList(const std::string& filename, const std::string& to_filename);
    // The live list itself: the main window's file list is this same object.
    std::vector<std::string>& getFilenameList() { return filenamelist; }

    // Sets one key of the frame's entry, creating the entry when needed.
    // info: a frame name or status text, or a frame handle.
    bool refreshFileInfoDicts(const std::string& filename, const std::string& info_type, const ParamValue& info);
    // Throws std::out_of_range when the frame has no entry.
    bool removeFileInfoDicts(const std::string& filename);
    // The whole map (its argument is not used).
    const std::map<std::string, ParamMap>& getFileInfoDict(const std::string& filename = "");
    // The frame's entry itself; throws std::out_of_range when there is none.
    const ParamMap& getFileInfoFromDicts(const std::string& filename);

    std::vector<std::string> filenamelist;
    std::map<std::string, ParamMap> file_info_dicts;

private:
    filedatas() = default;
};
