#pragma once
// A private PostgreSQL cluster for one run of a test program: made with initdb in a temporary
// folder on first use, reachable only through a Unix socket in that folder, and taken down with
// the folder when the program ends. A watchdog process holds a pipe from the program; when the
// pipe closes (normal end, crash or kill) it stops the server and removes the folder, so no
// server outlives the run. Child processes of the program reach the same cluster through the
// environment.

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tv::test {

class PgCluster {
  public:
    static constexpr const char* kUser = "torvane";
    static constexpr const char* kDatabase = "postgres";
    static constexpr const char* kDsn = "TorvaneTest";
    static constexpr const char* kPort = "5432";  // only names the socket file

    // The cluster of this run (of the parent test program when this is one of its children).
    static PgCluster& shared() {
        static PgCluster cluster;
        return cluster;
    }

    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    ~PgCluster() {
        if (guard_ < 0) return;
        close(guard_);
        int status = 0;
        waitpid(watchdog_, &status, 0);
    }

    const std::string& socketDir() const { return socketDir_; }
    const std::string& password() const { return password_; }

    // A connection string naming the driver and server.
    std::string connectionString(const std::string& database = kDatabase) const {
        return "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=" + socketDir_ +
               ";Port=" + kPort + ";Database=" + database + ";Uid=" + kUser + ";Pwd=" + password_ +
               ";";
    }

    // An empty database of that name (dropped first when it is there); its connection string.
    std::string freshDatabase(const std::string& name) const {
        psql("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        psql("CREATE DATABASE " + name);
        return connectionString(name);
    }

    // The same, holding the central schema of a chain.
    std::string centralDatabase(const std::string& name) const {
        const std::string connection = freshDatabase(name);
        std::ifstream in(std::string(TORVANE_SOURCE_DIR) + "/tools/central-schema-pg.sql");
        std::stringstream schema;
        schema << in.rdbuf();
        psql(schema.str(), name);
        return connection;
    }

    // The same server through the data source in the run's odbc.ini.
    std::string dsnConnectionString() const {
        return std::string("Provider=MSDASQL;DSN=") + kDsn + ";Uid=" + kUser + ";Pwd=" + password_ +
               ";";
    }

    // Runs SQL with psql, apart from the layer under test; the output rows, unaligned.
    std::string psql(const std::string& sql, const std::string& database = kDatabase) const {
        const std::filesystem::path out = socketDir_ + "/psql.out." + std::to_string(getpid());
        const int status = run({bin_ + "/psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h",
                                socketDir_, "-p", kPort, "-U", kUser, "-d", database, "-c", sql},
                               out, false);
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(out);
        if (status != 0) throw std::runtime_error("psql failed: " + text.str());
        std::string rows = text.str();
        while (!rows.empty() && rows.back() == '\n') rows.pop_back();
        return rows;
    }

  private:
    PgCluster() {
        if (const char* dir = std::getenv("TV_PG_SOCKET_DIR")) {
            socketDir_ = dir;
            password_ = std::getenv("TV_PG_PASSWORD");
            bin_ = std::getenv("TV_PG_BIN");
            setenv("PGPASSWORD", password_.c_str(), 1);
            return;
        }
        bin_ = serverBin();
        start();
    }

    static std::string serverBin() {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin/initdb")) found.push_back(entry.path());
        if (found.empty())
            throw std::runtime_error("PostgreSQL is not installed: run scripts/bootstrap");
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::stoi(a.filename().string()) < std::stoi(b.filename().string());
        });
        return (found.back() / "bin").string();
    }

    void start() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tv-pg-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temp folder for PostgreSQL");
        socketDir_ = pattern;
        std::random_device random;
        password_ = "t" + std::to_string(random()) + std::to_string(random());
        // PostgreSQL refuses to run as root: the cluster then belongs to an unprivileged user.
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(socketDir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                throw std::runtime_error("cannot hand the cluster folder to user nobody");
            asOther_ = true;
        }
        startWatchdog();
        const std::string log = socketDir_ + "/server.log";
        writeOwned(socketDir_ + "/pwfile", password_ + "\n");
        writeOwned(log, "");
        check(run({bin_ + "/initdb", "-D", socketDir_ + "/data", "-U", kUser, "-E", "UTF8",
                   "--locale=C", "--auth=scram-sha-256", "--pwfile=" + socketDir_ + "/pwfile",
                   "--no-sync"},
                  log, asOther_),
              "initdb", log);
        // Socket only, nothing kept safe on disk; several test programs run clusters at once,
        // in containers whose /dev/shm may be small: little memory, no parallel queries.
        const std::string options =
            "-k " + socketDir_ + " -p " + kPort +
            " -c listen_addresses='' -c fsync=off -c synchronous_commit=off"
            " -c full_page_writes=off -c timezone=UTC -c shared_buffers=16MB"
            " -c max_connections=50 -c max_parallel_workers_per_gather=0";
        check(run({bin_ + "/pg_ctl", "-D", socketDir_ + "/data", "-l", log, "-w", "-o", options,
                   "start"},
                  socketDir_ + "/pg_ctl.log", asOther_),
              "pg_ctl start", log);
        // The data source joins the program's own odbc.ini when it has one.
        const char* ini = std::getenv("ODBCINI");
        const std::string odbcIni = ini ? ini : socketDir_ + "/odbc.ini";
        std::ofstream(odbcIni, std::ios::app)
            << "\n[" << kDsn << "]\nDriver=PostgreSQL Unicode\nServername=" << socketDir_
            << "\nPort=" << kPort << "\nDatabase=" << kDatabase << "\n";
        setenv("ODBCINI", odbcIni.c_str(), 1);
        setenv("PGPASSWORD", password_.c_str(), 1);
        setenv("TV_PG_SOCKET_DIR", socketDir_.c_str(), 1);
        setenv("TV_PG_PASSWORD", password_.c_str(), 1);
        setenv("TV_PG_BIN", bin_.c_str(), 1);
    }

    // The watchdog waits for the end of the pipe, then stops the server at once (SIGQUIT),
    // waits up to ten seconds for it to be gone (or a zombie nobody reaps) and removes the
    // folder. It runs in a session of its own so that a signal to the test's
    // process group does not take it along.
    void startWatchdog() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the watchdog");
        const std::string script =
            "cat >/dev/null; pid=$(head -n1 \"$0/data/postmaster.pid\" 2>/dev/null); "
            "if [ -n \"$pid\" ]; then kill -QUIT \"$pid\"; "
            "for i in $(seq 200); do "
            "case $(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null) in ''|Z) break;; esac; "
            "sleep 0.05; done; fi; rm -rf \"$0\"";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        std::vector<std::string> arguments{"/bin/sh", "-c", script, socketDir_};
        const int rc = spawn(arguments, &actions, &attributes, watchdog_);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(ends[0]);
        if (rc != 0) {
            close(ends[1]);
            throw std::runtime_error("cannot start the cluster watchdog");
        }
        guard_ = ends[1];
    }

    void writeOwned(const std::string& path, const std::string& text) const {
        std::ofstream(path) << text;
        if (asOther_) {
            const passwd* nobody = getpwnam("nobody");
            if (chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                throw std::runtime_error("cannot hand " + path + " to user nobody");
        }
    }

    static void check(int status, const std::string& what, const std::string& log) {
        if (status == 0) return;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error(what + " failed (" + std::to_string(status) + "):\n" + text.str());
    }

    static int spawn(std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, pid_t& pid) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        return posix_spawn(&pid, argv[0], actions, attributes, argv.data(), environ);
    }

    // Runs a program with its output in a file (as user nobody when asked); its exit status.
    static int run(std::vector<std::string> arguments, const std::filesystem::path& output,
                   bool asNobody) {
        if (asNobody) {
            const char* runuser = std::filesystem::exists("/usr/sbin/runuser") ? "/usr/sbin/runuser"
                                                                               : "/sbin/runuser";
            arguments.insert(arguments.begin(), {runuser, "-u", "nobody", "--"});
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The unprivileged user may not enter the test's own working folder.
        posix_spawn_file_actions_addchdir_np(&actions, output.parent_path().c_str());
        pid_t pid = 0;
        const int rc = spawn(arguments, &actions, nullptr, pid);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    std::string bin_;
    std::string socketDir_;
    std::string password_;
    bool asOther_ = false;
    pid_t watchdog_ = 0;
    int guard_ = -1;
};

}  // namespace tv::test
