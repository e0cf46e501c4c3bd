#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kr::test {

// The user "nobody" (and its group) of Debian.
inline constexpr uid_t unprivilegedId = 65534;

struct UnprivilegedRun {
    bool started = false;
    int exitCode = -1;
    QByteArray output;

    // The test ran to its end in the child and passed; a skip is no pass.
    bool passed() const {
        return started && exitCode == 0 && output.contains("[  PASSED  ] 1 test.") &&
               !output.contains("[  SKIPPED ]");
    }
};

// Runs the current test once more, alone, in a new process of this test
// program that belongs to the unprivileged user (uid and gid 65534, no
// supplementary groups), and returns what it wrote and how it ended. Meant for
// tests of what file permissions refuse, which the superuser is never refused:
// a test program run as root (as CI runs it) hands such a test to this user
// instead of skipping it.
//
// The child starts from the program's own image (/proc/self/exe), so the build
// folder need not be reachable for that user; only when the program file may
// not be executed by others is a copy of it made, in the child's own folder.
// The child's temporary and home folder is a fresh folder of that user's; the
// test makes its files there, readable to it.
inline UnprivilegedRun runCurrentTestUnprivileged() {
    UnprivilegedRun run;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return run;
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    QByteArray folder =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/kr-unprivileged-XXXXXX"));
    if (!::mkdtemp(folder.data())) {
        run.output = "mkdtemp: " + QByteArray(std::strerror(errno));
        return run;
    }
    const auto removeFolder = [&folder] { QDir(QFile::decodeName(folder)).removeRecursively(); };
    if (::chown(folder.constData(), unprivilegedId, unprivilegedId) != 0 ||
        ::chmod(folder.constData(), 0700) != 0) {
        run.output = "chown: " + QByteArray(std::strerror(errno));
        removeFolder();
        return run;
    }

    std::string program = "/proc/self/exe";
    struct stat image {};
    if (::stat(program.c_str(), &image) == 0 && (image.st_mode & S_IXOTH) == 0) {
        const QString copy = QFile::decodeName(folder) + QStringLiteral("/program");
        if (!QFile::copy(QStringLiteral("/proc/self/exe"), copy) ||
            ::chown(QFile::encodeName(copy).constData(), unprivilegedId, unprivilegedId) != 0 ||
            ::chmod(QFile::encodeName(copy).constData(), 0500) != 0) {
            run.output = "the test program could not be copied for the unprivileged user";
            removeFolder();
            return run;
        }
        program = QFile::encodeName(copy).toStdString();
    }

    // Everything the child needs is made before the fork: after it, the child
    // only calls what is safe in a copy of a process with threads.
    std::vector<std::string> arguments{program, filter, "--gtest_color=no"};
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // Places of the parent's it may not reach, and reports it must not write.
        if (name == "TMPDIR" || name == "HOME" || name == "XDG_RUNTIME_DIR" ||
            name == "GTEST_OUTPUT" || name.rfind("GTEST_SHARD", 0) == 0 ||
            name == "GTEST_TOTAL_SHARDS")
            continue;
        environment.push_back(entry);
    }
    environment.push_back("TMPDIR=" + folder.toStdString());
    environment.push_back("HOME=" + folder.toStdString());
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.output = "pipe: " + QByteArray(std::strerror(errno));
        removeFolder();
        return run;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        if (::setgroups(0, nullptr) != 0 ||
            ::setresgid(unprivilegedId, unprivilegedId, unprivilegedId) != 0 ||
            ::setresuid(unprivilegedId, unprivilegedId, unprivilegedId) != 0)
            ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        run.output = "fork: " + QByteArray(std::strerror(errno));
        removeFolder();
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            run.output.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.started = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.exitCode == 126)
        run.output += "\nthe child could not become the unprivileged user";
    else if (run.exitCode == 127)
        run.output += "\nthe child could not start the test program";
    removeFolder();
    return run;
}

} // namespace kr::test

// The first statement of a test of what file permissions refuse: run as root,
// the test passes or fails as it does when the unprivileged user runs it (and
// the rest of its body is left out here); run as any other user it goes on.
#define KR_RUN_UNPRIVILEGED()                                                                      \
    if (::geteuid() == 0) {                                                                        \
        const ::kr::test::UnprivilegedRun unprivilegedRun =                                        \
            ::kr::test::runCurrentTestUnprivileged();                                              \
        ASSERT_TRUE(unprivilegedRun.passed()) << "as the unprivileged user:\n"                     \
                                              << unprivilegedRun.output.toStdString();             \
        return;                                                                                    \
    }
