// test_directory: a waiting-game directory for tests. It lists the games
// registered with it, probes a registering host's game port over TCP or UDP
// before it lists the game, answers the keep-alives, and misbehaves on
// request. Native tool; plain POSIX sockets, one thread per connection.
//
//   test_directory [--bind ADDR] [--port N]   listen address (127.0.0.1) and
//                                             port (7846; 0 = any)
//     --err LIST    answer "ERR" to these list commands (comma-separated,
//                   e.g. LISTUDP,LIST3)
//     --fill N      N made-up waiting games after the registered ones
//     --line TEXT   a raw line after them (repeatable)
//     --register-answer TEXT   answer registrations with TEXT instead of
//                   "VERIFY" (e.g. OK, ERR_FULL)
//     --no-probe    confirm with "OK" right after "VERIFY", without probing
//     --keepalive-err N   answer "ERR" to the Nth keep-alive of a game
//     --keepalive-drop N  close the link at the Nth keep-alive of a game
//     --probe-ms N  how long a probe waits for its proof (1200)
//
// Prints "port N" on standard output once it listens; events go to standard
// error. Runs until it is killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Accepts TCP connections and gives each a detached thread, which reads one tab-separated request
// line and either sends back the list of waiting games or registers the sender as a host. A
// registering host is probed at the address its connection came from, then stays listed for as
// long as that connection lives, with its thread answering keep-alives. The options are filled in
// before the first thread starts and only read afterwards, so they need no lock. The game list is
// shared by the connection threads and is touched only under its mutex.
struct Options {
    std::string bind = "127.0.0.1";
    int port = 7846;
    std::set<std::string> errLists;
    int fill = 0;
    std::vector<std::string> lines;
    std::string registerAnswer;
    bool noProbe = false;
    // Keep-alives are counted from 1, so 0 here and in the next field matches none and leaves the
    // behaviour off.
    int keepAliveErr = 0;
    int keepAliveDrop = 0;
    int probeMs = 1200;
};
Options options;

struct Game {
    // Updates and removal go by this number and not by address, since the same address can be
    // registered twice.
    int id;
    std::string address;
    int players;
    int maxPlayers;
    std::string title, nickname;  // hexadecimal, as registered
    bool udp;
};
// Guards the list below. No socket call is made while it is held, so a slow peer cannot stall the
// other threads.
std::mutex gamesLock;
std::list<Game> games;
std::atomic<int> nextId{1};

using Clock = std::chrono::steady_clock;

int64_t MsLeft(Clock::time_point end) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
}

// Waits until fd is ready or the deadline passes. Readiness includes errors and hang-ups, so
// callers still check the result of the call that follows.
bool WaitFor(int fd, short events, Clock::time_point end) {
    for (;;) {
        const int64_t left = MsLeft(end);
        // Must come before poll, which takes a negative timeout as no limit at all.
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, int(left));
        if (r > 0) return true;
        // After an interrupting signal the loop goes round with the time that is left, so signals
        // do not lengthen the wait.
        if (r < 0 && errno != EINTR) return false;
    }
}

// One send may take only part of the text, so the loop goes on from what was accepted. False means
// the connection is of no more use.
bool SendText(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// One LF-ended line (without the LF); false on close, error or time-out
// (a zero deadline waits for ever).
bool ReadLine(int fd, std::string* line, int timeoutMs) {
    line->clear();
    // One deadline for the whole line: a peer that sends a byte now and then does not extend it.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (timeoutMs > 0 && !WaitFor(fd, POLLIN, end)) return false;
        char c;
        // Read byte by byte so that nothing after the LF is taken; the next call finds it still in
        // the socket.
        const ssize_t n = recv(fd, &c, 1, 0);
        if (n <= 0) return false;
        if (c == '\n') return true;
        line->push_back(c);
        // A line may hold 4096 characters before its LF; one more ends the read as a failure.
        if (line->size() > 4096) return false;
    }
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    // getline yields nothing after a final tab, so the empty last field is added by hand: COUNT
    // followed by a tab gives two fields, the second empty. An empty line gives none.
    if (!line.empty() && line.back() == '\t') out.push_back("");
    return out;
}

// Two digits stand for one byte, hence the even length. Empty text passes, so a title or nickname
// may be empty.
bool IsHex(const std::string& s) {
    if (s.size() % 2) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string RandomHex(size_t count) {
    static std::mutex lock;
    static std::random_device device;
    // The random device is shared by the connection threads, so draws are made one thread at a
    // time.
    std::lock_guard<std::mutex> hold(lock);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; i++) out.push_back(kDigits[device() & 15]);
    return out;
}

std::string HexOf(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that bytes above 0x7F still index within the digits. For example 'W' (0x57)
    // becomes "57".
    for (unsigned char c : text) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// The dialects differ in fields: LIST2 leaves out the current player count, LIST3 has it before
// the maximum, and LISTUDP also ends with the transport.
std::string GameLine(const std::string& dialect, const Game& g) {
    std::string line = "GAME\t" + g.address + "\t";
    if (dialect != "LIST2") line += std::to_string(g.players) + "\t";
    line += std::to_string(g.maxPlayers) + "\t" + g.title + "\t" + g.nickname;
    if (dialect == "LISTUDP") line += g.udp ? "\tudp" : "\ttcp";
    return line + "\n";
}

void List(int fd, const std::string& dialect) {
    if (options.errLists.count(dialect)) {
        SendText(fd, "ERR\n");
        return;
    }
    std::string text;
    {
        std::lock_guard<std::mutex> hold(gamesLock);
        for (const Game& g : games)
            // The older dialects have no way to say that a game runs over UDP.
            if (dialect == "LISTUDP" || !g.udp) text += GameLine(dialect, g);
    }
    for (int i = 0; i < options.fill; i++) {
        // The host part repeats every 250 games while the port goes on: game 0 has host 1 and port
        // 10000, game 250 host 1 and port 10250. Marked as TCP, so the older dialects show them
        // too.
        Game g{0, "192.0.2." + std::to_string(i % 250 + 1) + ":" + std::to_string(10000 + i),
               1, 2, HexOf("Waiting game " + std::to_string(i)), HexOf("Filler"), false};
        text += GameLine(dialect, g);
    }
    // Only the LF is added and nothing is checked, so a test can put malformed entries in the
    // list.
    for (const std::string& line : options.lines) text += line + "\n";
    SendText(fd, text + "END\n");
}

// Connects to the game port, asks for proof and accepts only the exact line with this token. One
// deadline covers connecting and reading.
bool ProbeTcp(const sockaddr_in& host, const std::string& token) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(options.probeMs);
    // Without this, connect could block for the system's own time-out, well past the probe's
    // deadline.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    bool ok = false;
    int r = connect(fd, reinterpret_cast<const sockaddr*>(&host), sizeof host);
    if (r == 0 || errno == EINPROGRESS) {
        int error = 0;
        socklen_t size = sizeof error;
        // Writable only means that the connection attempt is over; SO_ERROR tells whether it
        // succeeded.
        if (WaitFor(fd, POLLOUT, end) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0 && SendText(fd, "QXPROBE\n")) {
            std::string got;
            char buffer[64];
            // The proof is 41 bytes: 7 letters, a tab, 32 token digits and the LF. It may arrive
            // in pieces, so they are gathered before the comparison.
            while (got.size() < 41 && WaitFor(fd, POLLIN, end)) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                got.append(buffer, size_t(n));
            }
            ok = got == "QXPROOF\t" + token + "\n";
        }
    }
    close(fd);
    return ok;
}

// Datagrams can be lost, so the probe is sent again every 250 ms until proof comes or time runs
// out: about five times in 1200 ms. The probe carries the text the host was told over TCP, by
// which it can recognise the probe.
bool ProbeUdp(const sockaddr_in& host, const std::string& probeText, const std::string& token) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    const std::string probe = "QXPROBE\t" + probeText + "\n";
    const std::string proof = "QXPROOF\t" + token + "\n";
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(options.probeMs);
    bool ok = false;
    while (!ok && MsLeft(end) > 0) {
        sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
        const Clock::time_point resend = Clock::now() + std::chrono::milliseconds(250);
        // A datagram that is not the proof is dropped and the wait goes on, without an early
        // resend.
        while (!ok && WaitFor(fd, POLLIN, std::min(resend, end))) {
            char buffer[2048];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n =
                recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // The proof must be the whole datagram and come from the very address and port probed;
            // a right token sent from another port does not count.
            ok = n == ssize_t(proof.size()) && std::memcmp(buffer, proof.data(), proof.size()) == 0 &&
                 from.sin_addr.s_addr == host.sin_addr.s_addr && from.sin_port == host.sin_port;
        }
    }
    close(fd);
    return ok;
}

// Handles a host from its request to the end of its connection, so it returns only when the game
// is refused or gone. The fields are command, port, maximum players, title and nickname; the
// caller has checked that there are five.
void Register(int fd, const sockaddr_in& peer, const std::vector<std::string>& f) {
    const bool udp = f[0] == "HOSTUDP";
    char* end = nullptr;
    const unsigned long port = std::strtoul(f[1].c_str(), &end, 10);
    // The end check refuses trailing characters, as in "7846x".
    const bool portOk = !f[1].empty() && *end == 0 && port >= 1 && port <= 65535;
    if (!portOk || f[2].size() != 1 || f[2][0] < '2' || f[2][0] > '4' || !IsHex(f[3]) ||
        !IsHex(f[4])) {
        SendText(fd, "ERR_FORMAT\n");
        return;
    }
    if (!options.registerAnswer.empty()) {
        SendText(fd, options.registerAnswer + "\n");
        std::string ignored;
        // Keeps the link open without answering further lines until the host closes it; such a
        // game is never listed.
        while (ReadLine(fd, &ignored, 0)) {}
        return;
    }
    const std::string token = RandomHex(32), probeText = RandomHex(32);
    // Has to go out before the probe: the host can only prove itself with the token it gets here.
    if (!SendText(fd, "VERIFY\t" + token + (udp ? "\t" + probeText : "") + "\n")) return;
    // The IP address is taken from the connection and only the port from the request, so a host
    // can list only the address it connects from.
    sockaddr_in host = peer;
    host.sin_port = htons(uint16_t(port));
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &host.sin_addr, ip, sizeof ip);
    const std::string address = std::string(ip) + ":" + std::to_string(port);
    if (!options.noProbe) {
        const bool reached = udp ? ProbeUdp(host, probeText, token) : ProbeTcp(host, token);
        std::fprintf(stderr, "test_directory: %s probe of %s %s\n", udp ? "UDP" : "TCP",
                     address.c_str(), reached ? "answered" : "failed");
        if (!reached) {
            SendText(fd, "ERR_PORT\n");
            return;
        }
    }
    // The player count starts at 1. This copy keeps the id and maximum for the loop below; later
    // counts go only into the list's copy.
    Game game{nextId++, address, 1, f[2][0] - '0', f[3], f[4], udp};
    {
        std::lock_guard<std::mutex> hold(gamesLock);
        // Listed before the OK is sent, so a host that has its OK can already be found in a list.
        games.push_back(game);
    }
    std::fprintf(stderr, "test_directory: listed %s\n", address.c_str());
    if (SendText(fd, "OK\n")) {
        std::string line;
        // No time-out: a silent host stays listed until its connection ends. Every line counts
        // towards n, even one that is refused.
        for (int n = 1; ReadLine(fd, &line, 0); n++) {
            if (n == options.keepAliveDrop) break;
            std::string answer = "OK\n";
            const std::vector<std::string> k = Split(line);
            // The line is not acted on, so a COUNT refused here changes nothing; the game stays
            // listed and the link open.
            if (n == options.keepAliveErr) {
                answer = "ERR\n";
            } else if (line == "PING") {
            } else if (k.size() == 2 && k[0] == "COUNT" && k[1].size() == 1 && k[1][0] >= '1' &&
                       k[1][0] - '0' <= game.maxPlayers) {
                // With a maximum of 4, a count of 3 is stored while 5 falls through to ERR.
                std::lock_guard<std::mutex> hold(gamesLock);
                for (Game& g : games)
                    if (g.id == game.id) g.players = k[1][0] - '0';
            } else {
                answer = "ERR\n";
            }
            if (!SendText(fd, answer)) break;
        }
    }
    // Every way out after listing leads here, including a failed OK and a dropped link, so no
    // entry outlives its connection.
    std::lock_guard<std::mutex> hold(gamesLock);
    games.remove_if([&](const Game& g) { return g.id == game.id; });
    std::fprintf(stderr, "test_directory: unlisted %s\n", address.c_str());
}

// Thread body that owns fd and closes it at the end. A connection carries one request, which must
// arrive within 5 seconds.
void Serve(int fd, sockaddr_in peer) {
    int one = 1;
    // Sends the short answers at once instead of holding them back to be merged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string line;
    if (ReadLine(fd, &line, 5000)) {
        const std::vector<std::string> f = Split(line);
        if (line == "LISTUDP" || line == "LIST3" || line == "LIST2")
            List(fd, line);
        else if (f.size() == 5 && (f[0] == "HOST4" || f[0] == "HOSTUDP"))
            Register(fd, peer, f);
        else
            SendText(fd, "ERR\n");
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: test_directory [--bind ADDR] [--port N] [--err LIST] [--fill N] "
                 "[--line TEXT]... [--register-answer TEXT] [--no-probe] [--keepalive-err N] "
                 "[--keepalive-drop N] [--probe-ms N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        // Tested before the check for a value, since this option takes none and may stand last.
        if (a == "--no-probe") {
            options.noProbe = true;
        } else if (!hasValue) {
            return Usage();
        } else if (a == "--bind") {
            options.bind = argv[++i];
        } else if (a == "--port") {
            options.port = std::atoi(argv[++i]);
        } else if (a == "--err") {
            std::istringstream in(argv[++i]);
            std::string name;
            while (std::getline(in, name, ',')) options.errLists.insert(name);
        } else if (a == "--fill") {
            options.fill = std::atoi(argv[++i]);
        } else if (a == "--line") {
            options.lines.push_back(argv[++i]);
        } else if (a == "--register-answer") {
            options.registerAnswer = argv[++i];
        } else if (a == "--keepalive-err") {
            options.keepAliveErr = std::atoi(argv[++i]);
        } else if (a == "--keepalive-drop") {
            options.keepAliveDrop = std::atoi(argv[++i]);
        } else if (a == "--probe-ms") {
            options.probeMs = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    // Lets a restarted directory take the same port while old connections are still winding down.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(options.port));
    if (inet_pton(AF_INET, options.bind.c_str(), &address.sin_addr) != 1) return Usage();
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("test_directory: listen");
        return 1;
    }
    socklen_t size = sizeof address;
    // Reads back the port really bound, which the system chooses when 0 was asked for.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::printf("port %u\n", unsigned(ntohs(address.sin_port)));
    // Output to a pipe is buffered, and this process does not end by itself, so a waiting test
    // would not see the port without the flush.
    std::fflush(stdout);
    for (;;) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const int fd = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (fd < 0) {
            if (errno == EINTR) continue;
            std::perror("test_directory: accept");
            return 1;
        }
        // The thread gets its own copy of peer and takes over fd; nothing joins it.
        std::thread(Serve, fd, peer).detach();
    }
}
