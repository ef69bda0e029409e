// Writing one or several files so that a failure never costs a file: every new
// content goes to a temporary file in its target's folder, and only when all of
// them are complete are they flushed to disk and renamed over their targets.
// A batch that is dropped before commit() removes its temporary files, so every
// target keeps the content it had.
//
//     filestage::Batch batch;
//     std::string tmp = batch.add("/out/a.csv");   // write the new content to tmp
//     ...
//     batch.commit();                              // now /out/a.csv is replaced
#pragma once

#include <string>
#include <vector>

namespace filestage {

class Batch {
public:
    Batch() = default;
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Removes the temporary files that were not committed, and the files
    // made beside any temporary file.
    ~Batch();

    // A fresh, empty temporary file for target, in target's folder. A target
    // that is a symbolic link is replaced through the link (the link stays).
    // Throws when the folder cannot take a new file or target is already in
    // this batch. sidecars: the endings of files that the writer may make
    // beside the temporary file, named by it (a database's "-journal"); the
    // temporary name leaves room for them, and they go when the batch ends.
    std::string add(const std::string& target, const std::vector<std::string>& sidecars = {});
    // As add(), but the temporary file starts as a copy of target's present
    // content (empty when target does not exist), for writers that change a file
    // in place. existed tells whether there was a content to copy.
    std::string addCopy(const std::string& target, bool* existed = nullptr);

    // Flushes every temporary file to disk (a failure there, such as a full
    // disk, throws and renames nothing), then renames each over its target.
    void commit();

    // The targets as given, in the order they were added.
    std::vector<std::string> targets() const;
    std::size_t size() const { return files_.size(); }

private:
    struct Entry {
        std::string target;    // as given
        std::string resolved;  // what is replaced (the link's file for a link)
        std::string tmp;
        std::vector<std::string> sidecars;
        bool committed = false;
    };
    std::vector<Entry> files_;
};

// The system's message for errno, in the form the interpreter gives it:
// "[Errno 28] No space left on device: '/out/a.csv'".
std::string osErrorText(int err, const std::string& path);

}  // namespace filestage
