#pragma once

// The scores server as the tests start it: its own process on a loopback port the system picks, its log in the
// test's scratch directory. ZB_SERVER_EXECUTABLE names the program (the test target defines it).

#include "tests/e2e/run_program.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zb::test {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One server process, stopped with SIGTERM at the end (and expected to exit 0 then).
class ServerProcess
{
public:
    ServerProcess(const ScratchDir& dir, std::string db, std::vector<std::string> extra = {})
        : m_dir(dir)
        , m_db(std::move(db))
        , m_extra(std::move(extra))
    {
        start();
    }
    ~ServerProcess()
    {
        if (m_pid > 0) {
            EXPECT_EQ(stop(SIGTERM), 0) << readText(m_dir / "server.log");
        }
    }

    void start()
    {
        std::vector<std::string> args { ZB_SERVER_EXECUTABLE, "--listen", "127.0.0.1:0", "--db", m_db };
        args.insert(args.end(), m_extra.begin(), m_extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, (m_dir / "server.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(
            &files, 2, (m_dir / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_EQ(posix_spawn(&m_pid, argv[0], &files, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        for (int i = 0; i < 200 && m_port == 0; ++i) {
            const std::string out = readText(m_dir / "server.out");
            if (const std::size_t colon = out.rfind(':');
                out.find('\n') != std::string::npos && colon != std::string::npos)
                m_port = std::stoi(out.substr(colon + 1));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(m_port, 0) << readText(m_dir / "server.log");
    }

    // The exit status after the signal (128 + the signal when it killed the process).
    int stop(int signal)
    {
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_port = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int port() const { return m_port; }
    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", m_port);
        c.set_read_timeout(30, 0);
        return c;
    }

private:
    const ScratchDir& m_dir;
    std::string m_db;
    std::vector<std::string> m_extra;
    pid_t m_pid = 0;
    int m_port = 0;
};

} // namespace zb::test
