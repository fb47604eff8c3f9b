/*
 * Keeps the bridge's settings in the ini file and starts the bridge with them on Windows. Loading
 * passes the token through UnprotectToken and saving passes it through ProtectToken, so the rest
 * of the program handles the plain token while saving writes the encrypted form. Start joins the
 * loaded settings with the WinINet requester and the system tick clock.
 */
#include "netplay/chat_bridge_win.h"

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <vector>

#include "base/app_paths.h"
#include "netplay/bridge_http_win.h"
#include "netplay/text_codec.h"

namespace {

constexpr const char* kSection = "Matterbridge";
constexpr const char* kProtectedPrefix = "dpapi:";
constexpr const char* kDefaultUrl = "http://127.0.0.1:4242";
constexpr DWORD kValueChars = 512;
// The protected token is longer than the token: its own, larger buffer.
constexpr DWORD kTokenValueChars = 8192;

std::string ReadString(const std::string& path, const char* key, const char* fallback,
                       DWORD chars) {
    std::vector<char> buffer(chars);
    // A longer value is cut to chars - 1 characters and still ends in NUL, so the buffer can be
    // returned as a C string.
    GetPrivateProfileStringA(kSection, key, fallback, buffer.data(), chars, path.c_str());
    return buffer.data();
}

// The tick count wraps after about 49.7 days, which the bridge's unsigned differences allow for.
uint32_t TickClock() { return GetTickCount(); }

std::unique_ptr<BridgeRequester> MakeWinInetRequester() {
    return std::unique_ptr<BridgeRequester>(new WinInetRequester());
}

}  // namespace

std::string GetIniPath() { return std::string(GetProgramFolder()) + "Quenatrix.ini"; }

std::string ProtectToken(const std::string& token) {
    if (token.empty()) return std::string();
    // DATA_BLOB has no const form; CryptProtectData only reads its input, so the cast does not let
    // the token change.
    DATA_BLOB in = {DWORD(token.size()), reinterpret_cast<BYTE*>(const_cast<char*>(token.data()))};
    DATA_BLOB out = {};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return std::string();
    const std::string text =
        kProtectedPrefix + HexEncode(std::string(reinterpret_cast<char*>(out.pbData), out.cbData));
    // The system allocates the output blob and the caller has to release it with LocalFree.
    LocalFree(out.pbData);
    return text;
}

std::string UnprotectToken(const std::string& value) {
    const size_t prefix = std::char_traits<char>::length(kProtectedPrefix);
    if (value.compare(0, prefix, kProtectedPrefix) != 0) return value;
    std::string blob;
    // Text after the prefix that does not decode, or decodes to nothing, makes the whole value a
    // plain token. So "abc" and a bare "dpapi:" both come back unchanged.
    if (!HexDecode(value, prefix, value.size(), &blob) || blob.empty()) return value;
    DATA_BLOB in = {DWORD(blob.size()), reinterpret_cast<BYTE*>(&blob[0])};
    DATA_BLOB out = {};
    // A token protected for another user (or damaged) is no token: sending
    // the protected text instead would leak it to the server.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return std::string();
    std::string token(reinterpret_cast<char*>(out.pbData), out.cbData);
    // The decrypted copy is wiped before its memory returns to the heap.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return token;
}

ChatBridgeSettings LoadChatBridgeSettings(const std::string& iniPath) {
    ChatBridgeSettings s;
    s.url = ReadString(iniPath, "URL", kDefaultUrl, kValueChars);
    s.token = UnprotectToken(ReadString(iniPath, "Token", "", kTokenValueChars));
    s.gateway = ReadString(iniPath, "Gateway", "", kValueChars);
    s.nickname = ReadString(iniPath, "Nickname", "Player", kValueChars);
    // Any number other than 0 enables the bridge; a missing file or key leaves it off.
    s.enabled = GetPrivateProfileIntA(kSection, "Enabled", 0, iniPath.c_str()) != 0;
    s.relayGuests = GetPrivateProfileIntA(kSection, "RelayGuests", 0, iniPath.c_str()) != 0;
    return s;
}

bool SaveChatBridgeSettings(const std::string& iniPath, const ChatBridgeSettings& settings) {
    // Done before the first write, so a failure here leaves the file as it was. An empty result is
    // an error only when there was a token to protect.
    const std::string token = ProtectToken(settings.token);
    // A token that cannot be protected is not written in clear.
    if (!settings.token.empty() && token.empty()) return false;
    const std::pair<const char*, std::string> keys[] = {
        {"URL", settings.url},
        {"Token", token},
        {"Gateway", settings.gateway},
        {"Nickname", settings.nickname},
        {"RelayGuests", settings.relayGuests ? "1" : "0"},
        {"Enabled", settings.enabled ? "1" : "0"},
    };
    for (const auto& key : keys)
        if (!WritePrivateProfileStringA(kSection, key.first, key.second.c_str(), iniPath.c_str()))
            return false;
    return true;
}

void ChatBridge::Start() {
    StartWith(LoadChatBridgeSettings(GetIniPath()), MakeWinInetRequester, TickClock,
              GetCurrentProcessId());
}
