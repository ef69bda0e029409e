/*
 * Drives an interpreter test class under the GIL: load fetches the class, createFiles builds an
 * object from it and openFiles runs a second test on that object. They must run in that order, as
 * each uses what the one before stored in impl_.
 */
#include "mycore/selftest.h"

#include <optional>

#include "mycore/PyValues.h"

struct FileSelfTest::Impl {
    std::optional<PyHeld> cls, tos;
};

namespace {

FileSelfTest::Answer answerOf(const py::dict& r) {
    FileSelfTest::Answer a;
    // Only the exact text OK passes; info is read for other results alone.
    a.ok = py::str(r["result"]).cast<std::string>() == "OK";
    if (!a.ok) a.info = pyhost::str(r["info"]);
    return a;
}

}  // namespace

FileSelfTest::FileSelfTest() : impl_(std::make_unique<Impl>()) {}

FileSelfTest::~FileSelfTest() = default;

bool FileSelfTest::load(std::string* error) {
    py::gil_scoped_acquire gil;
    try {
        py::object cls = py::module_::import("mytest.test_open_save").attr("TestOpenSave");
        impl_->cls.emplace(std::move(cls));
        return true;
    } catch (py::error_already_set& e) {
        if (error) *error = pyhost::errorMessage(e);
        return false;
    }
}

FileSelfTest::Answer FileSelfTest::createFiles(const std::string& engineLetter) {
    py::gil_scoped_acquire gil;
    py::object tos = impl_->cls->object(engineLetter);
    // Stored before the test runs, so created() is true even if that test throws.
    impl_->tos.emplace(std::move(tos));
    return answerOf(impl_->tos->object.attr("test_CreateFiles")());
}

bool FileSelfTest::created() const { return impl_->tos.has_value(); }

FileSelfTest::Answer FileSelfTest::openFiles() {
    py::gil_scoped_acquire gil;
    return answerOf(impl_->tos->object.attr("test_Open_Files")());
}
