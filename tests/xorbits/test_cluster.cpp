// The accelerated engine on a dask cluster: a scheduler and two worker
// processes on 127.0.0.1, started and stopped by the test; and the clear
// failure of a scheduler that cannot be reached.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "xorbits_fixture.h"

// Starts a dask scheduler and two workers as child processes, points the accelerated engine at
// them and checks that open, group-by, merge and paging give what the in-memory engine gives. A
// second Python client, the probe, waits for the workers and counts the tasks they run, so a
// result computed locally does not pass. The runtime address is set between dropping the old
// engine and constructing the new one. The other test names a port where nothing listens and
// checks the error that construction raises.
extern char** environ;

namespace {

// Binds to port 0, left by the zeroed address, so that the kernel picks an unused port, then reads
// the number back with getsockname. The socket is closed before returning so that the scheduler
// can bind the same port.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A child process, ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
public:
    // The argument array borrows the strings of argv, which outlive the call, and ends with the
    // null pointer that posix_spawn requires. args[0] is used as a path without a PATH search,
    // hence the absolute paths passed in. A failed spawn leaves pid_ at -1, and the destructor
    // then does nothing.
    explicit Child(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Up to 50 polls 100 ms apart give the child about 5 seconds to end by itself. WNOHANG
        // returns 0 while it still runs; a return equal to pid_ also reaps it.
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // Tells only that the process was spawned, not that it listens yet; the test polls for that.
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class Cluster : public BothEngines {
protected:
    // Back on the threaded scheduler for the tests that follow.
    void TearDown() override {
        // The children are locals of the test body, so they have ended before this runs.
        BothEngines::TearDown();
        py::gil_scoped_acquire gil;
        CsvXorbits::destroy();
        CsvXorbits::setRuntime("");
        CsvXorbits::construct().setgui(&texts_);
    }
    // A new engine on the runtime named by address (the old one is dropped).
    void restartOn(const std::string& address) {
        CsvXorbits::destroy();
        CsvXorbits::setRuntime(address);
        CsvXorbits::construct().setgui(&texts_);
    }
    testutil::TempDir dir_;
};

TEST_F(Cluster, OpenGroupMergeAndPageOnTheCluster) {
    const std::string address = "tcp://127.0.0.1:" + std::to_string(freePort());
    const std::string port = address.substr(address.rfind(':') + 1);
    Child scheduler({"/usr/bin/python3.11", "/usr/bin/dask-scheduler", "--host", "127.0.0.1", "--port", port,
                     "--no-dashboard", "--no-show"});
    ASSERT_TRUE(scheduler.started());
    // --no-nanny keeps the worker in the spawned process itself, so the signals sent by Child
    // reach it directly.
    Child worker1({"/usr/bin/python3.11", "/usr/bin/dask-worker", address, "--nthreads", "2", "--no-nanny",
                   "--no-dashboard", "--local-directory", dir_.file("w1")});
    Child worker2({"/usr/bin/python3.11", "/usr/bin/dask-worker", address, "--nthreads", "2", "--no-nanny",
                   "--no-dashboard", "--local-directory", dir_.file("w2")});
    // The workers have joined when the scheduler counts two.
    bind("address", py::str(address));
    // The client is retried while the scheduler comes up. set_as_default=False keeps the probe
    // from becoming the client that dask computations pick up by default. wait_for_workers returns
    // None on success, hence "or True"; on a timeout it raises.
    pyExec(R"PY(
import distributed, time
probe = None
for _ in range(300):
    try:
        probe = distributed.Client(address, timeout=2, set_as_default=False)
        break
    except Exception:
        time.sleep(0.1)
joined = probe is not None and (probe.wait_for_workers(2, timeout=60) or True)
)PY");
    ASSERT_TRUE(py("joined").cast<bool>());

    restartOn(address);
    EXPECT_NE(pyhost::str(py("xo.describe_runtime()")).find("distributed scheduler " + address),
              std::string::npos);

    std::string text = "k,v,w\n";
    // Gives 40 keys of 75 rows each. Only keys 1 to 3 occur in l.csv, so the left merge fills name
    // in 225 of the 3000 rows and leaves it missing in the others.
    for (int i = 0; i < 3000; ++i)
        text += std::to_string(i % 40) + "," + std::to_string(i) + "," + std::to_string(i % 9) + ".25\n";
    testutil::writeFile(dir_.file("c.csv"), text);
    testutil::writeFile(dir_.file("l.csv"), "k,name\n1,one\n2,two\n3,three\n");
    const std::string C = dir_.file("c.csv"), L = dir_.file("l.csv");
    // The tasks run so far, summed over both workers; the same sum after the operations must be
    // greater.
    py::object before = py("sum(probe.run(lambda dask_worker: dask_worker.executed_count).values())");
    for (PyCore* e : {static_cast<PyCore*>(&pEng()), static_cast<PyCore*>(&xEng())}) {
        e->dataframe_dicts.clear();
        for (const std::string& f : {C, L}) {
            PyResult r = e->OpenDataFiles(f, openParams());
            ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        }
        PyResult r = e->GroupbyKeys(C, py("{'v': ['k'], 'gtype': 'sum()'}"));
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
        r = e->MergeDFs({C, L}, py("{'keys': ['k'], 'how': 'left'}"));
        ASSERT_EQ(pyresult::kind(r), "OK") << pyresult::status(r);
    }
    py::object after = py("sum(probe.run(lambda dask_worker: dask_worker.executed_count).values())");
    EXPECT_TRUE(after > before) << "the workers ran no task";
    for (const std::string& name : {C, C + "(GroupBy)", C + "(Merge:left)"}) {
        bind("x", xEng().dataframe_dicts[py::str(name)]);
        bind("p", pEng().dataframe_dicts[py::str(name)]);
        try {
            // pd.DataFrame(x) strips the subclass before the comparison. The tolerance allows for
            // partial sums added in another order.
            pyExec("pd.testing.assert_frame_equal(pd.DataFrame(x), p, rtol=1e-12)");
        } catch (const py::error_already_set& e) {
            ADD_FAILURE() << name << ": " << pyhost::errorMessage(e);
        }
    }
    PyResult xp = xEng().PandasPageShow(C, py("{'begin_row': 1000, 'show_rows': 20, 'go': 0}"));
    PyResult pp = pEng().PandasPageShow(C, py("{'begin_row': 1000, 'show_rows': 20, 'go': 0}"));
    EXPECT_EQ(pyresult::status(xp), pyresult::status(pp));
    EXPECT_TRUE(xp["info"].attr("equals")(pp["info"]).cast<bool>());
    pyExec("probe.close()");
}

TEST_F(Cluster, AnUnreachableSchedulerStopsTheStart) {
    const std::string address = "tcp://127.0.0.1:" + std::to_string(freePort());
    // A short timeout keeps the expected failure quick. It is set on the Python module, which
    // outlives the engine, so the test sets it again at its end.
    pyExec("xo.runtime.timeout = 2");
    CsvXorbits::destroy();
    CsvXorbits::setRuntime(address);
    try {
        CsvXorbits::construct();
        FAIL() << "the engine started";
    } catch (const py::error_already_set& e) {
        const std::string message = pyhost::errorMessage(e);
        // rfind with position 0 matches only at the start, so the text after the colon, which
        // gives the cause, is left open.
        EXPECT_EQ(message.rfind("The dask scheduler at " + address + " cannot be reached: ", 0), 0u) << message;
    }
    pyExec("xo.runtime.timeout = 10");
}

}  // namespace
