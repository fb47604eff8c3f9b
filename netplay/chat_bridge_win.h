// The chat bridge's settings file: section "Matterbridge" of
// "Quenatrix.ini" in the program folder, written and read with the profile
// functions directly, the token only in protected form.
#pragma once
#include <string>

#include "netplay/chat_bridge.h"

// The program folder followed by "Quenatrix.ini".
std::string GetIniPath();

// The token encrypted for the current user (CryptProtectData) as text:
// "dpapi:" and the blob in hexadecimal. Empty for an empty token or when it
// cannot be protected.
std::string ProtectToken(const std::string& token);
// A value in the protected form is decrypted (empty when that fails); any
// other value is the token itself.
std::string UnprotectToken(const std::string& value);

ChatBridgeSettings LoadChatBridgeSettings(const std::string& iniPath);
// Writes the six keys in order; false at the first failed write (the keys
// after it are not written).
bool SaveChatBridgeSettings(const std::string& iniPath, const ChatBridgeSettings& settings);
