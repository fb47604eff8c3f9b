// The chat bridge's HTTP client: WinINet loaded at run time from the system
// folder, the check of the API URL, and the one request routine.
#pragma once
#include <windows.h>
#include <wininet.h>

#include <string>

#include "netplay/chat_bridge.h"

struct WinInetApi {
    HMODULE module = nullptr;
    BOOL(WINAPI* InternetCrackUrlA)(LPCSTR, DWORD, DWORD, LPURL_COMPONENTSA) = nullptr;
    HINTERNET(WINAPI* InternetOpenA)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD) = nullptr;
    HINTERNET(WINAPI* InternetConnectA)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD,
                                        DWORD, DWORD_PTR) = nullptr;
    HINTERNET(WINAPI* HttpOpenRequestA)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD,
                                        DWORD_PTR) = nullptr;
    BOOL(WINAPI* HttpSendRequestA)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD) = nullptr;
    BOOL(WINAPI* HttpQueryInfoA)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD) = nullptr;
    BOOL(WINAPI* InternetSetOptionA)(HINTERNET, DWORD, LPVOID, DWORD) = nullptr;
    BOOL(WINAPI* InternetReadFile)(HINTERNET, LPVOID, DWORD, LPDWORD) = nullptr;
    BOOL(WINAPI* InternetCloseHandle)(HINTERNET) = nullptr;
    // The clock of the body's read limit (tests step it).
    DWORD(WINAPI* TickCount)() = GetTickCount;

    bool Complete() const;
};

// Loads "wininet.dll" from the system folder; an entry point not found stays
// null, a failed load leaves them all null.
void LoadWinInetApi(WinInetApi* api);
void FreeWinInetApi(WinInetApi* api);

struct BridgeUrlParts {
    std::string host;
    INTERNET_PORT port = 0;
    bool secure = false;
};

constexpr DWORD kBridgeTimeout = 2500;          // ms: connect, send, receive, body
constexpr size_t kBridgeBodyMax = 524288;       // bytes of a response body
constexpr DWORD kBridgeReadPiece = 4096;
constexpr const char* kBridgeUserAgent = "Quenatrix-T Matterbridge";

// An http or https URL of a host, an optional port and at most "/".
bool ParseBridgeUrl(const std::string& url, BridgeUrlParts* parts, const WinInetApi& api);

// GET (no body) or POST (a JSON body) of `path` at the settings' URL; the
// response body of a GET is appended to `response`. False on any failure:
// URL, connection, time-out, a status outside 2xx, a body too large, too slow
// or holding a NUL byte.
bool BridgeHttpRequest(const WinInetApi& api, const ChatBridgeSettings& settings,
                       const char* path, const std::string* body, std::string* response);

// The requester of the bridge's worker: one WinINet table for its life.
class WinInetRequester : public BridgeRequester {
public:
    WinInetRequester() { LoadWinInetApi(&api_); }
    ~WinInetRequester() override { FreeWinInetApi(&api_); }
    bool Request(const ChatBridgeSettings& settings, const char* path, const std::string* body,
                 std::string* response) override {
        return BridgeHttpRequest(api_, settings, path, body, response);
    }

private:
    WinInetApi api_;
};
