// One interpreter for the whole test program (numpy cannot start twice).
#include <gtest/gtest.h>

#include "mainprogram/hosts.h"
#include "myutil/pyhost.h"
#include "myutil/tk.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    pyhost::start();
    hosts::connect();
    int rc = RUN_ALL_TESTS();
    {
        py::gil_scoped_acquire gil;
        tk::Interp::shutdown();
    }
    pyhost::stop();
    return rc;
}
