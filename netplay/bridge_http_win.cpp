/*
 * Makes one HTTP request per call through WinINet functions looked up at run time. LoadWinInetApi
 * fills the function table; BridgeHttpRequest then checks the base URL with ParseBridgeUrl, opens
 * session, connection and request in that order, sends, and reads the body of a GET within limits
 * of size and time. A failed step that ends the request returns false, and the Handles destructor
 * closes whatever was opened by then. The table must stay loaded while a request runs.
 */
#include "netplay/bridge_http_win.h"

#include "netplay/system_library_win.h"

namespace {

// F is deduced from the table's field, so the pointer gets the signature declared there. A name
// the library lacks gives null, which Complete later detects.
template <typename F>
void Find(HMODULE module, const char* name, F** entry) {
    *entry = reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Closes what it holds, in reverse order of opening, on every path.
struct Handles {
    // A reference, so the table has to outlive the handles.
    const WinInetApi& api;
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    ~Handles() {
        if (request) api.InternetCloseHandle(request);
        if (connection) api.InternetCloseHandle(connection);
        if (session) api.InternetCloseHandle(session);
    }
};

}  // namespace

// TickCount is not tested, as it has a default and does not come from the library.
bool WinInetApi::Complete() const {
    return InternetCrackUrlA && InternetOpenA && InternetConnectA && HttpOpenRequestA &&
           HttpSendRequestA && HttpQueryInfoA && InternetSetOptionA && InternetReadFile &&
           InternetCloseHandle;
}

void LoadWinInetApi(WinInetApi* api) {
    *api = WinInetApi();
    api->module = LoadSystemLibrary("wininet.dll");
    if (api->module == nullptr) return;
    Find(api->module, "InternetCrackUrlA", &api->InternetCrackUrlA);
    Find(api->module, "InternetOpenA", &api->InternetOpenA);
    Find(api->module, "InternetConnectA", &api->InternetConnectA);
    Find(api->module, "HttpOpenRequestA", &api->HttpOpenRequestA);
    Find(api->module, "HttpSendRequestA", &api->HttpSendRequestA);
    Find(api->module, "HttpQueryInfoA", &api->HttpQueryInfoA);
    Find(api->module, "InternetSetOptionA", &api->InternetSetOptionA);
    Find(api->module, "InternetReadFile", &api->InternetReadFile);
    Find(api->module, "InternetCloseHandle", &api->InternetCloseHandle);
}

void FreeWinInetApi(WinInetApi* api) {
    // The table is reset afterwards, so no pointer into the unloaded library remains and Complete
    // turns false.
    if (api->module != nullptr) FreeLibrary(api->module);
    *api = WinInetApi();
}

bool ParseBridgeUrl(const std::string& url, BridgeUrlParts* parts, const WinInetApi& api) {
    // No query, fragment, user information, backslash or blank: the base URL
    // is a scheme, a host and a port only.
    if (url.find_first_of(" \r\n\t?#@\\") != std::string::npos) return false;
    // An inner NUL would make WinINet see a shorter URL than was checked.
    if (url.find('\0') != std::string::npos) return false;
    // Guards the calls through the table here and in BridgeHttpRequest, which makes no such test
    // itself and relies on this one.
    if (!api.Complete()) return false;
    URL_COMPONENTSA c = {};
    c.dwStructSize = sizeof c;
    // A null pointer with a non-zero length asks WinINet for a pointer into the URL instead of a
    // copy. Such a part is not NUL-terminated, so it is read below with its returned length.
    c.dwHostNameLength = 1;
    c.dwUrlPathLength = 1;
    if (!api.InternetCrackUrlA(url.c_str(), 0, 0, &c)) return false;
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
    if (c.lpszHostName == nullptr || c.dwHostNameLength == 0 || c.nPort == 0) return false;
    const std::string path = c.lpszUrlPath ? std::string(c.lpszUrlPath, c.dwUrlPathLength) : "";
    // A URL ending in the port or in "/" passes; one ending in "/api" is refused, because the
    // request's path is given separately.
    if (!path.empty() && path != "/") return false;
    // The results are written only after every check, so a refused URL leaves them as they were.
    parts->host.assign(c.lpszHostName, c.dwHostNameLength);
    parts->port = c.nPort;
    parts->secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

bool BridgeHttpRequest(const WinInetApi& api, const ChatBridgeSettings& settings,
                       const char* path, const std::string* body, std::string* response) {
    BridgeUrlParts url;
    if (!ParseBridgeUrl(settings.url, &url, api)) return false;
    Handles h{api};
    h.session = api.InternetOpenA(kBridgeUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr,
                                  0);
    if (h.session == nullptr) return false;
    DWORD timeout = kBridgeTimeout;
    // Set on the session before the connection is opened, so that the connection can take them
    // over.
    api.InternetSetOptionA(h.session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    api.InternetSetOptionA(h.session, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    api.InternetSetOptionA(h.session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    h.connection = api.InternetConnectA(h.session, url.host.c_str(), url.port, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0);
    if (h.connection == nullptr) return false;
    // Redirects are not followed: a 3xx answer comes back as the status and fails the 2xx test
    // below. The other flags bypass the cache and keep cookies, automatic logins and dialogs out
    // of the request.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES |
                  INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI;
    if (url.secure) flags |= INTERNET_FLAG_SECURE;
    h.request = api.HttpOpenRequestA(h.connection, body ? "POST" : "GET", path, nullptr, nullptr,
                                     nullptr, flags, 0);
    if (h.request == nullptr) return false;
    // Not every WinINet passes the session's time-outs on to its requests.
    api.InternetSetOptionA(h.request, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    api.InternetSetOptionA(h.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    std::string headers;
    if (!settings.token.empty()) headers = "Authorization: Bearer " + settings.token + "\r\n";
    if (body) headers += "Content-Type: application/json\r\n";
    const bool sent = api.HttpSendRequestA(
        h.request, headers.empty() ? nullptr : headers.c_str(), DWORD(headers.size()),
        body ? const_cast<char*>(body->data()) : nullptr, body ? DWORD(body->size()) : 0);
    // The headers hold the token: nothing of them stays behind.
    SecureZeroMemory(&headers[0], headers.size());
    if (!sent) return false;
    DWORD status = 0, size = sizeof status;
    // The number flag makes WinINet store the status as a DWORD instead of text.
    if (!api.HttpQueryInfoA(h.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &size, nullptr))
        return false;
    if (status < 200 || status > 299) return false;
    // The answer to a POST is judged by its status alone; its body is not read and the response
    // string stays untouched.
    if (body) return true;
    const DWORD start = api.TickCount();
    char piece[kBridgeReadPiece];
    size_t total = 0;
    for (;;) {
        DWORD read = 0;
        if (!api.InternetReadFile(h.request, piece, sizeof piece, &read)) return false;
        // The total counts this body only, not what the string held before. A total of 520192 plus
        // a piece of 4096 is exactly 524288 and still passes; one byte more fails.
        if (read > sizeof piece || total + read > kBridgeBodyMax) return false;
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to
        // 0x00000100 is 512 ms. The test runs between reads, so a read that blocks is limited by
        // the receive time-out instead.
        if (api.TickCount() - start > kBridgeTimeout) return false;
        // A successful read of no bytes marks the end of the body.
        if (read == 0) break;
        response->append(piece, read);
        total += read;
    }
    // Pieces appended before a failure stay in the string, so its contents count only when the
    // result is true.
    return response->find('\0') == std::string::npos;
}
