// A stand-in for a Matterbridge server's HTTP API on 127.0.0.1, for the chat
// bridge's tests: GET "/api/messages" hands out the queued messages as a
// JSON array, POST "/api/message" keeps the posted bodies. Every API request
// must carry "Authorization: Bearer <token>" when --token is given, and none
// otherwise (401 else). The answers of the API can be switched to a status
// (204, 301, 500), a body trickled slower than the client's limit, an
// oversized body, a body with a NUL byte, or silence.
//
// Control requests (no token): POST /control/mode (body: ok, 204, 301, 500,
// slow, big, nul, silent), POST /control/queue (body: one JSON object, handed
// out by the next poll), GET /control/posted (the posted bodies as a JSON
// array), GET /control/polls (the number of polls and, per line, the ms
// between the starts of successive polls), GET /control/refused (the number
// of requests refused for their token).
//
// Usage: matterbridge_standin [--port N] [--token T]   (port 0: any; the
// first line written is "port N").
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex lock;
std::string mode = "ok";
std::string expectedToken;
bool tokenRequired = false;
std::vector<std::string> queued;
std::vector<std::string> posted;
std::vector<long long> pollStarts;
int refused = 0;

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void Respond(int fd, int status, const std::string& body) {
    const char* reason = status == 200   ? "OK"
                         : status == 204 ? "No Content"
                         : status == 301 ? "Moved Permanently"
                         : status == 401 ? "Unauthorized"
                         : status == 404 ? "Not Found"
                                         : "Internal Server Error";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    if (status == 301) head += "Location: http://127.0.0.1:1/api/messages\r\n";
    if (status != 204) {
        head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    SendAll(fd, head + (status == 204 ? std::string() : body));
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); i++) out += (i ? "," : "") + items[i];
    return out + "]";
}

void ApiAnswer(int fd, const std::string& current, const std::string& okBody, int okStatus) {
    if (current == "204") return Respond(fd, 204, "");
    if (current == "301") return Respond(fd, 301, "[]");
    if (current == "500") return Respond(fd, 500, "[]");
    if (current == "silent") {
        // Holds the connection without a word until the client gives up.
        char c;
        while (recv(fd, &c, 1, 0) > 0) {
        }
        return;
    }
    if (current == "big") {
        std::string body = "[" + std::string(600 * 1024, ' ') + "]";
        return Respond(fd, 200, body);
    }
    if (current == "nul") return Respond(fd, 200, std::string("[]\0", 3));
    if (current == "slow") {
        // Headers at once, then the body (32 KiB) in pieces of 1 KiB every
        // 150 ms: 4.8 s in all, past the client's 2.5 s for reading it,
        // while no single wait comes near its receive time-out.
        const std::string body = "[" + std::string(32 * 1024 - 2, ' ') + "]";
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
        for (size_t at = 0; at < body.size(); at += 1024) {
            if (!SendAll(fd, body.substr(at, 1024))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return;
    }
    Respond(fd, okStatus, okBody);
}

void Serve(int fd) {
    std::string data;
    char buffer[65536];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 || data.size() > (1 << 20)) {
            close(fd);
            return;
        }
        data.append(buffer, size_t(n));
    }
    const std::string head = data.substr(0, headEnd);
    std::string body = data.substr(headEnd + 4);
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t s1 = requestLine.find(' ');
    const size_t s2 = requestLine.find(' ', s1 + 1);
    const std::string method = requestLine.substr(0, s1);
    const std::string path = requestLine.substr(s1 + 1, s2 - s1 - 1);
    size_t contentLength = 0;
    std::string authorization;
    bool hasAuthorization = false;
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string name = Lower(Trim(line.substr(0, colon)));
            const std::string value = Trim(line.substr(colon + 1));
            if (name == "content-length") contentLength = size_t(std::strtoul(value.c_str(), nullptr, 10));
            if (name == "authorization") {
                authorization = value;
                hasAuthorization = true;
            }
        }
        pos = end + 2;
    }
    while (body.size() < contentLength) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        body.append(buffer, size_t(n));
    }
    if (path.rfind("/control/", 0) == 0) {
        std::string answer;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (path == "/control/mode") mode = Trim(body);
            else if (path == "/control/queue") queued.push_back(body);
            else if (path == "/control/posted") answer = Joined(posted);
            else if (path == "/control/refused") answer = std::to_string(refused);
            else if (path == "/control/polls") {
                answer = std::to_string(pollStarts.size());
                for (size_t i = 1; i < pollStarts.size(); i++)
                    answer += "\n" + std::to_string(pollStarts[i] - pollStarts[i - 1]);
            }
        }
        Respond(fd, 200, answer);
        close(fd);
        return;
    }
    const bool tokenOk = tokenRequired ? hasAuthorization && authorization == "Bearer " + expectedToken
                                       : !hasAuthorization;
    std::string current, okBody;
    int okStatus = 200;
    bool known = true;
    {
        std::lock_guard<std::mutex> hold(lock);
        current = mode;
        if (!tokenOk) {
            refused++;
        } else if (method == "GET" && path == "/api/messages") {
            pollStarts.push_back(NowMs());
            if (current == "ok") {
                okBody = Joined(queued);
                queued.clear();
            }
        } else if (method == "POST" && path == "/api/message") {
            if (current == "ok") posted.push_back(body);
            okBody = "{}";
        } else {
            known = false;
        }
    }
    if (!tokenOk)
        Respond(fd, 401, "");
    else if (!known)
        Respond(fd, 404, "");
    else
        ApiAnswer(fd, current, okBody, okStatus);
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0) {
            port = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--token") == 0) {
            expectedToken = argv[i + 1];
            tokenRequired = true;
        } else {
            std::fprintf(stderr, "usage: matterbridge_standin [--port N] [--token T]\n");
            return 2;
        }
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("matterbridge_standin");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::thread(Serve, fd).detach();
    }
}
